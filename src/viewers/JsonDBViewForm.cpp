#include "viewers/JsonDBViewForm.h"

#include "ui/ScintillaHeaders.h"
#include "viewers/FieldLink.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QFont>
#include <QFontDatabase>
#include <QVBoxLayout>

TJsonDBViewForm::TJsonDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("JsonDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  FEditor = new QsciScintilla(this);
  FEditor->setObjectName(QStringLiteral("edtFileContent"));
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  if (!QFontDatabase::families().contains(font.family())) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  auto *lexer = new QsciLexerJSON(FEditor);
  lexer->setDefaultFont(font);
  for (int style = 0; style <= QsciLexerJSON::Error; ++style)
    lexer->setFont(font, style);
  FEditor->setLexer(lexer);
  FEditor->setUtf8(true);
  FEditor->setReadOnly(true);
  FEditor->setMarginLineNumbers(0, true);
  FEditor->setMarginWidth(0, QStringLiteral("000000"));
  FEditor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
  FEditor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  FEditor->setFrameShape(QFrame::NoFrame);
  layout->addWidget(FEditor, 1);
}

QString TJsonDBViewForm::GetFileFilter() const {
  return QStringLiteral("Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TJsonDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  const TViewText value = ReadViewText(*link);
  FNotice->ShowNotice(value.Truncated ? TruncatedNotice() : QString());
  FEditor->setText(value.Text);
}

void TJsonDBViewForm::UnloadView() {
  FEditor->clear();
  TDBViewForm::UnloadView();
}
