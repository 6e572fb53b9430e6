/*
 * Builds the list of files an import reads by walking a folder with POSIX directory calls. Scan
 * starts the recursive ScanFolder with a set of canonical paths shared by the whole walk.
 * ScanFolder reads all entries of Folder, closes the directory and appends the matching files.
 * When sub folders are included, it then points Folder at each sub folder in turn and recurses,
 * restoring Folder afterwards. Files, FileCount, Failures and Warnings accumulate across calls
 * until Clear.
 */
#include "transfer/FolderScanner.h"

#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {
struct TDirCloser {
  // Lets a unique_ptr close the directory stream on every return path of ScanFolder.
  void operator()(DIR *dir) const { ::closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

QString ReadFolderError(const QString &folder, int error) {
  // qt_error_string turns the errno value into the system's message text.
  return QStringLiteral("Cannot read the folder \"") + folder + QStringLiteral("\". ") +
         qt_error_string(error);
}

struct TEntry {
  QByteArray Name;
  bool IsFolder = false;
  bool IsFile = true; // a regular file, or an entry whose type cannot be told (a dangling link)
};
} // namespace

void TFolderScanner::SetFolder(const QString &folder) {
  // Separators become "/" and a trailing one is added, since file paths are built by plain
  // concatenation; an empty folder stays empty.
  Folder = QDir::fromNativeSeparators(folder);
  if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('/')))
    Folder += QLatin1Char('/');
}

void TFolderScanner::Clear() {
  FileCount = 0;
  Files.clear();
  Failures.clear();
  Warnings.clear();
}

QString TFolderScanner::ExtensionOf(const QString &name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0)
    return QString();
  // The separator is the last of "/", "\" or ":", and a dot before it belongs to a folder name;
  // e.g. "dir.v1/file" gives "", "*.*" gives ".*" and "a.tar.gz" gives ".gz".
  const qsizetype sep = std::max({name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')),
                                  name.lastIndexOf(QLatin1Char(':'))});
  return dot > sep ? name.mid(dot) : QString();
}

QString TFolderScanner::EscapedName(const QByteArray &name) {
  QString text;
  qsizetype i = 0;
  while (i < name.size()) {
    // The longest valid sequence starting here, at most four bytes.
    qsizetype length = 0;
    // Lengths 1 to 4 are tried in turn and the first that validates is taken; a byte that starts
    // no valid sequence is escaped, so the bytes "a" and 0xFF give "a\xFF".
    for (qsizetype n = 1; n <= 4 && i + n <= name.size(); ++n)
      if (IsValidUtf8(QByteArrayView(name).sliced(i, n))) {
        length = n;
        break;
      }
    if (length > 0) {
      text += QString::fromUtf8(QByteArrayView(name).sliced(i, length));
      i += length;
    } else {
      static const char hex[] = "0123456789ABCDEF";
      const auto b = static_cast<unsigned char>(name[i]);
      text += QStringLiteral("\\x") + QLatin1Char(hex[b >> 4]) + QLatin1Char(hex[b & 15]);
      ++i;
    }
  }
  return text;
}

void TFolderScanner::AddFailure(const QString &path, const QString &reason) {
  // The failure's key is the index the path is about to get in Files, so Failures stays aligned
  // with Files; the entry also counts in FileCount.
  Failures.insert(int(Files.size()), reason);
  ++FileCount;
  Files.append(path);
}

void TFolderScanner::Scan() {
  QSet<QByteArray> visited;
  const int error = ScanFolder(visited);
  // ENOENT is tolerated, so a missing folder just adds nothing; the message drops the trailing "/"
  // unless Folder is the root "/".
  if (error != 0 && error != ENOENT)
    throw EInOutError(ReadFolderError(Folder.size() > 1 ? Folder.chopped(1) : Folder, error));
}

int TFolderScanner::ScanFolder(QSet<QByteArray> &visited) {
  const QByteArray folder = QFile::encodeName(Folder);
  // A link back to a folder already being scanned would never end.
  char *real = ::realpath(folder.constData(), nullptr);
  if (!real)
    return errno;
  const QByteArray canonical(real);
  std::free(real);
  // A folder reached a second time, through a link or otherwise, is listed only once; the second
  // visit returns 0 and records no failure.
  if (visited.contains(canonical))
    return 0;
  visited.insert(canonical);

  TDirHandle dir(::opendir(folder.constData()));
  if (!dir)
    return errno;
  QList<TEntry> entries;
  for (;;) {
    // errno is cleared before each readdir, since a null result means either the end of the
    // listing or an error, and only errno tells the two apart.
    errno = 0;
    const dirent *entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0)
        return errno;
      break;
    }
    TEntry e;
    e.Name = QByteArray(entry->d_name);
    if (e.Name == "." || e.Name == "..")
      continue;
    // The entry's own type settles files and folders without a call; a link (which
    // counts as what it points to) and a file system that gives no type are asked.
    if (entry->d_type == DT_REG || entry->d_type == DT_DIR) {
      e.IsFolder = entry->d_type == DT_DIR;
      e.IsFile = entry->d_type == DT_REG;
    } else if (struct stat st{}; ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0) {
      e.IsFolder = S_ISDIR(st.st_mode);
      e.IsFile = S_ISREG(st.st_mode);
    }
    entries.append(e);
  }
  // The directory is closed before any sub folder is opened, so at most one stream is open at a
  // time during the recursion.
  dir.reset();

  const QString maskExt = ExtensionOf(Mask);
  for (const TEntry &entry : entries) {
    if (entry.IsFolder)
      continue;
    const QString name = EscapedName(entry.Name);
    if (name.contains(QLatin1String("DS_Store")))
      continue;
    // A mask extension of ".*" accepts every name; otherwise the extensions must be equal, letter
    // case included.
    if (maskExt != QLatin1String(".*") && ExtensionOf(name) != maskExt)
      continue;
    // The name test comes before the regular-file test, so an invalid name is listed as a failure,
    // under its escaped form, whatever kind of entry it is.
    if (!IsValidUtf8(entry.Name)) {
      AddFailure(Folder + name, QStringLiteral("The file name \"") + name +
                                    QStringLiteral("\" is not valid UTF-8; the file cannot be imported."));
    } else if (!entry.IsFile) {
      Warnings << QStringLiteral("Warning: \"") + Folder + name +
                      QStringLiteral("\" is not a regular file (a pipe, device or socket) and was skipped.");
    } else {
      ++FileCount;
      Files.append(Folder + name);
    }
  }
  if (!IncludeSubFolders)
    return 0;
  for (const TEntry &entry : entries) {
    if (!entry.IsFolder)
      continue;
    const QString name = EscapedName(entry.Name);
    if (!IsValidUtf8(entry.Name)) {
      AddFailure(Folder + name + QLatin1Char('/'),
                 QStringLiteral("The folder name \"") + name +
                     QStringLiteral("\" is not valid UTF-8; its files cannot be imported."));
      continue;
    }
    const QString saved = Folder;
    // Folder is the member ScanFolder reads, so it is set to the sub folder for the call and
    // restored afterwards.
    Folder = Folder + name + QLatin1Char('/');
    const int error = ScanFolder(visited);
    if (error != 0)
      AddFailure(Folder, ReadFolderError(Folder.chopped(1), error));
    Folder = saved;
  }
  return 0;
}
