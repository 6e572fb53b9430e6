#include "viewers/JsonDBViewForm.h"

#include "uikit/ScintillaHeaders.h"
#include "uikit/SqlEditor.h"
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
  QFont font(QStringLiteral("Courier New"), 10);
  if (!QFontDatabase::families().contains(font.family())) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  FEditor = CreateCodeEditor(this, QStringLiteral("edtFileContent"), true, new QsciLexerJSON, font);
  FEditor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
  FEditor->setFoldMarginColors(palette().color(QPalette::Window), palette().color(QPalette::Window));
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
