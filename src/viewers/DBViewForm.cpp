/*
 * Gives the field editor's views their shared behaviour: keeping the bound field link and running
 * the file dialogs with the view's own filter. FileToLoad and FileToSave return a name only when a
 * link is bound and the user confirmed. FileToLoad puts the row in edit state before the name goes
 * back. So SaveToFile and LoadFromFile can use the link directly once they have a name.
 */
#include "viewers/DBViewForm.h"

#include "uikit/UserDialogs.h"
#include "viewers/FieldLink.h"

#include <QFileInfo>
#include <QStringList>

const char *const kAllFilesFilter = "All (*.*)|*.*";

// Parts come as description|patterns pairs. Only the descriptions are kept, since Qt reads the
// patterns from their parentheses. "Text file (*.txt)|*.txt|All (*.*)|*.*" becomes "Text file
// (*.txt);;All (*)", and an unpaired last part is dropped.
QString QtFileFilter(const QString &filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // "*.*" asks for every file; on this platform names need not have a dot.
    description.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    entries << description;
  }
  return entries.join(QStringLiteral(";;"));
}

TDBViewForm::TDBViewForm(QWidget *parent) : QWidget(parent) {}

TDBViewForm::~TDBViewForm() = default;

QString TDBViewForm::GetFileFilter() const { return QString::fromLatin1(kAllFilesFilter); }

void TDBViewForm::LoadView(TFieldLink *link) { FLink = link; }

void TDBViewForm::UnloadView() { FLink = nullptr; }

QString TDBViewForm::AskOpenFileName() {
  return UserDialogs().GetOpenFileName(this, QtFileFilter(GetFileFilter()), QString());
}

QString TDBViewForm::AskSaveFileName() {
  return UserDialogs().GetSaveFileName(this, QtFileFilter(GetFileFilter()), QString());
}

void TDBViewForm::ShowSaved(const QString &fileName) {
  UserDialogs().ShowMessage(this, QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
}

QString TDBViewForm::FileToLoad() {
  if (!FLink)
    return QString();
  const QString fileName = AskOpenFileName();
  if (!fileName.isEmpty())
    FLink->Edit();
  return fileName;
}

QString TDBViewForm::FileToSave() { return FLink ? AskSaveFileName() : QString(); }

void TDBViewForm::SaveToFile() {
  const QString fileName = FileToSave();
  if (fileName.isEmpty())
    return;
  FLink->SaveToFile(fileName);
  ShowSaved(fileName);
}

void TDBViewForm::LoadFromFile() {
  const QString fileName = FileToLoad();
  if (fileName.isEmpty())
    return;
  FLink->LoadFromFile(fileName);
}

void TDBViewForm::ApplyChanges() {}

void TDBViewForm::ChooseFont() {}
