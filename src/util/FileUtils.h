#pragma once

#include <QByteArray>
#include <QString>

// Creates every missing folder along path; failures are silent.
void ForceFolders(const QString &path);
// A path read from a file (a task file's folder or database): a relative one is
// taken from baseFile's folder, not from the current directory; an empty or
// absolute one stays as it is.
QString ResolveAgainstFile(const QString &path, const QString &baseFile);
// Whether the file can be written: an existing one is opened for writing and left
// as it is; a missing one is created, written to and removed again, so nothing is
// left behind. The empty text on success, the failure's message otherwise.
QString CheckFileCreatable(const QString &fileName);
// Creates or empties the file and writes text and a line break (UTF-8). An empty
// file name does nothing; failures raise EInOutError.
void WriteTextFile(const QString &text, const QString &fileName);
// Writes bytes as the whole content of the file, which appears whole or not at all
// (written beside, then renamed over). Failures raise EInOutError with the reason.
void WriteWholeFile(const QString &fileName, const QByteArray &bytes);
// Why fileName cannot be read as a text file: the system's reason (no such file,
// permission denied, a directory), a pipe or device, or a file larger than maxSize
// bytes when maxSize is not 0. Empty when it can be read. Never waits on a pipe and
// never reads more than it checks.
QString TextFileProblem(const QString &fileName, qint64 maxSize = 0);
// The file's lines, each followed by a line break; a byte-order mark selects the
// encoding. Failures, and files that are not regular files, raise EInOutError.
QString ReadTextFile(const QString &fileName);
// The file's lines (CR LF, LF or CR separated), decoded as ReadTextFile does.
QStringList ReadTextLines(const QString &fileName);
// Makes everything written to the file system that holds path durable: one syncfs
// call, so a run that wrote many files waits for the disk once, not once per file.
// Failures (an I/O error while writing back) raise EInOutError with the system's
// reason.
void SyncFileSystemOf(const QString &path);
