#include "viewers/MemoDBViewForm.h"

#include "settings/RegistryStore.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/TextCodec.h"
#include "viewers/FieldLink.h"
#include "viewers/FontUtil.h"
#include "viewers/TextSearchDialog.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QAction>
#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
const QString kFontKey = QStringLiteral("Software\\tallowmark\\DB2Gravelin");
const QString kFontValue = QStringLiteral("font");
} // namespace

TMemoDBViewForm::TMemoDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("MemoDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  FEditor = new QPlainTextEdit(this);
  FEditor->setObjectName(QStringLiteral("DBMemo"));
  FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
  FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setFrameShape(QFrame::NoFrame);
  // The selection stays visible while the find dialog has the focus.
  QPalette palette = FEditor->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  FEditor->setPalette(palette);
  FEditor->setReadOnly(true);
  layout->addWidget(FEditor, 1);
  connect(FEditor, &QPlainTextEdit::textChanged, this, &TMemoDBViewForm::TextEdited);

  FFind = new QAction(QStringLiteral("&Find..."), this);
  FFind->setObjectName(QStringLiteral("SearchFind"));
  FFind->setToolTip(QStringLiteral("Find"));
  FFind->setStatusTip(QStringLiteral("Finds the specified text"));
  FFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  FFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FFind, &QAction::triggered, this, [this] { OpenSearch(false); });
  FFindNext = new QAction(QStringLiteral("Find &Next"), this);
  FFindNext->setObjectName(QStringLiteral("SearchFindNext"));
  FFindNext->setToolTip(QStringLiteral("Find Next"));
  FFindNext->setStatusTip(QStringLiteral("Repeats the last find"));
  FFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  FFindNext->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FFindNext, &QAction::triggered, this, [this] {
    if (FLastFind.isEmpty())
      OpenSearch(false);
    else
      FindNext();
  });
  FReplace = new QAction(QStringLiteral("&Replace"), this);
  FReplace->setObjectName(QStringLiteral("SearchReplace"));
  FReplace->setToolTip(QStringLiteral("Replace"));
  FReplace->setStatusTip(QStringLiteral("Replaces specific text with different text"));
  connect(FReplace, &QAction::triggered, this, [this] { OpenSearch(true); });
  addAction(FFind);
  addAction(FFindNext);
  addAction(FReplace);

  FEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ApplyStoredFont();
}

TMemoDBViewForm::~TMemoDBViewForm() = default;

QString TMemoDBViewForm::GetFileFilter() const {
  return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*");
}

TSearchCommands TMemoDBViewForm::SearchCommands() const { return {FFind, FFindNext, FReplace}; }

void TMemoDBViewForm::ApplyStoredFont() {
  const QString text = RegReadString(kFontKey, kFontValue);
  if (text.isEmpty())
    return;
  TFontDescription font = FromQFont(FEditor->font(), kWindowTextColor);
  TextToFont(text, font, true);
  FEditor->setFont(ToQFont(font));
  QPalette palette = FEditor->palette();
  palette.setColor(QPalette::Text, ToQColor(font.Color));
  FEditor->setPalette(palette);
}

void TMemoDBViewForm::ShowValue() {
  FFilling = true;
  const TViewText value = ReadViewText(*Link());
  FTruncated = value.Truncated;
  FEditor->setPlainText(value.Text);
  FEditor->setReadOnly(FTruncated || !Link()->CanModify());
  FNotice->ShowNotice(FTruncated ? TruncatedNotice() : QString());
  FChanged = false;
  FFilling = false;
}

void TMemoDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  connect(link, &TFieldLink::DataChanged, this, &TMemoDBViewForm::ShowValue);
  connect(link, &TFieldLink::UpdateData, this, &TMemoDBViewForm::ApplyChanges);
  ShowValue();
}

void TMemoDBViewForm::UnloadView() {
  if (Link())
    Link()->disconnect(this);
  FFilling = true;
  FEditor->clear();
  FFilling = false;
  FChanged = false;
  FNotice->HideNotice();
  TDBViewForm::UnloadView();
}

void TMemoDBViewForm::TextEdited() {
  if (FFilling || !Link())
    return;
  FChanged = true;
  Link()->Edit();
}

void TMemoDBViewForm::ApplyChanges() {
  if (!FChanged || !Link() || !Link()->Editing())
    return;
  FChanged = false;
  const QString text = FEditor->toPlainText();
  const QSignalBlocker quiet(Link());
  Link()->SetAsString(text);
}

void TMemoDBViewForm::SaveToFile() {
  const QString fileName = FileToSave();
  if (fileName.isEmpty())
    return;
  if (FTruncated) {
    // The box holds only the beginning: the whole value goes to the file.
    Link()->SaveToFile(fileName);
  } else {
    QString text = FEditor->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
      text += QLatin1Char('\n');
    WriteWholeFile(fileName, EncodeText(text));
  }
  ShowSaved(fileName);
}

void TMemoDBViewForm::LoadFromFile() {
  const QString fileName = FileToLoad();
  if (fileName.isEmpty())
    return;
  QString text = ReadTextFile(fileName);
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  Link()->SetAsString(text);
}

void TMemoDBViewForm::ChooseFont() {
  QFont font = FEditor->font();
  if (!UserDialogs().GetFont(this, font))
    return;
  FEditor->setFont(font);
  const TColorValue color = FromQColor(FEditor->palette().color(QPalette::Text));
  const TFontDescription stored =
      FromQFont(font, color == FromQColor(palette().color(QPalette::WindowText)) ? kWindowTextColor : color);
  RegWriteString(kFontKey, kFontValue, FontToText(stored, true));
}

void TMemoDBViewForm::OpenSearch(bool replacing) {
  if (!FSearch) {
    FSearch = new TTextSearchDialog(this);
    connect(FSearch, &TTextSearchDialog::FindRequested, this,
            [this] { Find(FSearch->FindText(), FSearch->Flags()); });
    connect(FSearch, &TTextSearchDialog::ReplaceRequested, this, [this](bool all) {
      Replace(FSearch->FindText(), FSearch->ReplaceText(), all, FSearch->Flags());
    });
  }
  FSearch->Open(replacing, FEditor->textCursor().selectedText());
}

bool TMemoDBViewForm::Find(const QString &text, QTextDocument::FindFlags flags) {
  FLastFind = text;
  FLastFlags = flags;
  return FindNext();
}

bool TMemoDBViewForm::FindNext() {
  if (FLastFind.isEmpty())
    return false;
  if (FEditor->find(FLastFind, FLastFlags))
    return true;
  // Wrap around once.
  const QTextCursor keep = FEditor->textCursor();
  QTextCursor start(FEditor->document());
  start.movePosition(FLastFlags.testFlag(QTextDocument::FindBackward) ? QTextCursor::End
                                                                      : QTextCursor::Start);
  FEditor->setTextCursor(start);
  if (FEditor->find(FLastFind, FLastFlags))
    return true;
  FEditor->setTextCursor(keep);
  return false;
}

int TMemoDBViewForm::Replace(const QString &text, const QString &with, bool all,
                             QTextDocument::FindFlags flags) {
  if (text.isEmpty() || FEditor->isReadOnly())
    return 0;
  const Qt::CaseSensitivity sensitivity =
      flags.testFlag(QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const auto selectionMatches = [&] {
    return FEditor->textCursor().selectedText().compare(text, sensitivity) == 0;
  };
  int count = 0;
  if (all) {
    QTextCursor start(FEditor->document());
    FEditor->setTextCursor(start);
    QTextCursor edit(FEditor->document());
    edit.beginEditBlock();
    while (FEditor->find(text, flags & ~QTextDocument::FindBackward)) {
      FEditor->textCursor().insertText(with);
      ++count;
    }
    edit.endEditBlock();
    FLastFind = text;
    FLastFlags = flags;
    return count;
  }
  if (selectionMatches()) {
    FEditor->textCursor().insertText(with);
    ++count;
  }
  Find(text, flags);
  return count;
}
