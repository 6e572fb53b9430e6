/*
 * Behaviour shared by the import and export task sessions: it remembers the task file, keeps a
 * ".bak" copy before a save and records files in the recent list. IsModified detects unsaved
 * changes by loading the file into a new task of the same kind and comparing the two. ProfileValue
 * prepares values so that a task file reads back as it was written.
 */
#include "transfer/TaskSession.h"

#include <QFile>
#include <QFileInfo>

const QString TTaskSession::SelectDirectoryText = QStringLiteral("select a directory");

QString TTaskSession::AbsolutePath(const QString &fileName) {
  return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}

void TTaskSession::SaveToFile(const QString &fileName) {
  FileName = fileName;
  if (QFile::exists(fileName)) {
    const QString backup = fileName + QStringLiteral(".bak");
    // The old backup is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(backup);
    QFile::copy(fileName, backup); // a backup that cannot be made does not stop the save
  }
  // Stored absolute, so the recent list names a file the same way whatever the working directory.
  RecentList.Add(AbsolutePath(fileName));
}

void TTaskSession::LoadFromFile(const QString &fileName) {
  FileName = fileName;
  RecentList.Add(AbsolutePath(fileName));
}

bool TTaskSession::IsModified() const {
  if (FileName.isEmpty())
    return true;
  // CreateNew gives a task of the same concrete kind; its LoadFromFile reads the saved settings,
  // which SameAs compares with the current ones.
  std::unique_ptr<TTaskSession> saved = CreateNew();
  saved->LoadFromFile(FileName);
  return !SameAs(*saved);
}

QString TTaskSession::GetDisplayName() const { return FileName.isEmpty() ? GetDescription() : FileName; }

QString TTaskSession::ProfileValue(const QString &text) {
  QString value = text;
  // CR LF is replaced first, so it becomes one blank rather than two.
  value.replace(QLatin1String("\r\n"), QLatin1String(" "));
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (value.isEmpty())
    return value;
  const QChar first = value.front();
  // Example: 'abc', including its single quotes, is written as "'abc'", so the reader drops only
  // the outer double quotes and gets the single quotes back.
  const bool enclosed =
      value.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first;
  if (enclosed || value.front().isSpace() || value.back().isSpace())
    return QLatin1Char('"') + value + QLatin1Char('"');
  return value;
}
