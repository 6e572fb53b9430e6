/*
 * Checks an export folder in two stages and renders the findings as text. CheckExport always
 * compares the folder's files with its manifest. Given a task and a factory, it also runs a
 * TLobExporter in value-verifying mode over the task's rows, with the task pointed at the folder,
 * and folds the exporter's counters and lists into a TExportCheck. Lines turns that result into
 * one line per finding and a closing summary.
 */
#include "transfer/ExportVerifier.h"

#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "util/Exception.h"

#include <QScopeGuard>

QStringList TExportCheck::Lines() const {
  QStringList lines;
  // A missing manifest gets its own line, ahead of the per-file findings.
  if (!Files.ManifestFound)
    lines << QStringLiteral("No manifest: ") + TManifest::ManifestPath(Folder) +
                 QStringLiteral(" is missing.");
  for (const QString &problem : Files.Problems)
    lines << QStringLiteral("Unreadable manifest line: ") + problem;
  for (const QString &path : Files.Missing)
    lines << QStringLiteral("Missing file: ") + path;
  for (const QString &path : Files.Changed)
    lines << QStringLiteral("Changed file: ") + path;
  for (const QString &path : ChangedValues)
    lines << QStringLiteral("Changed value: ") + path;
  for (const QString &path : RowsWithoutFile)
    lines << QStringLiteral("Row without file: ") + path;
  if (!Error.isEmpty())
    lines << QStringLiteral("The values could not be checked: ") + Error;
  // The file total is matched plus missing plus changed; e.g. 8 matched, 1 missing and 1 changed
  // give "8 of 10 files match".
  QString summary = QStringLiteral("Verified %1: %2 of %3 files match")
                        .arg(Folder)
                        .arg(Files.Matched)
                        .arg(Files.Matched + Files.Missing.size() + Files.Changed.size());
  // Matching values are those read, less the changed ones and the rows without a file; e.g. 20
  // read, 2 changed and 1 without a file give "17 of 20 values match".
  if (ValuesChecked)
    summary += QStringLiteral(", %1 of %2 values match")
                   .arg(ValuesRead - ChangedValues.size() - RowsWithoutFile.size())
                   .arg(ValuesRead);
  summary += AllMatch() ? QStringLiteral("; everything matches.") : QStringLiteral("; differences found.");
  lines << summary;
  return lines;
}

TExportCheck CheckExport(const QString &folder, TLobExportSession *task, TDBObjectFactory *factory) {
  TExportCheck check;
  check.Folder = folder;
  check.Files = CheckFolderAgainstManifest(folder);
  // Without both a task and a factory, only the file check is done and ValuesChecked stays false.
  if (!task || !factory)
    return check;
  check.ValuesChecked = true;
  const QString unloadFolder = task->UnloadFolder;
  const QString query = task->Query;
  // The guard puts the task's folder and statement back on every way out of this function,
  // including when Execute throws.
  const auto restore = qScopeGuard([&] {
    task->UnloadFolder = unloadFolder;
    task->Query = query;
  });
  task->UnloadFolder = folder;
  TLobExporter verifier(factory);
  verifier.VerifyValues = true;
  verifier.ExportSession = task;
  // An exception from the run is kept as the check's error instead of propagating; the counters
  // gathered up to that point are still read below.
  try {
    verifier.Execute();
  } catch (const std::exception &e) {
    check.Error = ExceptionMessage(e);
  }
  check.ValuesRead = verifier.Status().SuccessCount + verifier.Status().ErrorCount;
  check.ChangedValues = verifier.ChangedValues;
  check.RowsWithoutFile = verifier.MissingFiles;
  // Failures that are neither changed values nor rows without a file are rows that could not be
  // read at all; e.g. 5 errors, 2 changed and 1 without a file leave 2 unread.
  const qsizetype unread =
      verifier.Status().ErrorCount - check.ChangedValues.size() - check.RowsWithoutFile.size();
  // An earlier message takes precedence: of the run's exception, the unread rows and the lost
  // connection, only the first to occur is kept.
  if (unread > 0 && check.Error.isEmpty())
    check.Error =
        QStringLiteral("%1 rows could not be read: %2").arg(unread).arg(verifier.Status().ErrorText);
  if (verifier.ConnectionLost && check.Error.isEmpty())
    check.Error = QStringLiteral("the connection to the database was lost.");
  return check;
}
