/*
 * Builds the paths of exported files from parts that may come from database values. Names and
 * extensions are cleaned character by character. Sub folders come either from a serial number's
 * block or from a column value split into levels. FilePath joins the target folder, sub folder,
 * name and extension, then rejects a file name that is not one plain entry, or a path that is not
 * under the target once both are made absolute and cleaned.
 */
#include "transfer/ExportFileNamer.h"

#include "util/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
// Values from blank-padded CHAR columns end in blanks that no file name wants.
QString DropTrailingBlanks(QString text) {
  while (text.endsWith(QLatin1Char(' ')))
    text.chop(1);
  return text;
}

QString AbsoluteCleanPath(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
} // namespace

QString TExportFileNamer::CleanName(const QString &name) {
  QString n = name;
  n.remove(QLatin1Char('\n'));
  n.remove(QLatin1Char('\r'));
  n.remove(QLatin1Char('"'));
  // Separators are replaced, so a name cannot add folder levels; e.g. "a/b:c  " becomes "a_b_c".
  for (QChar c : {QLatin1Char('?'), QLatin1Char(':'), QLatin1Char('\\'), QLatin1Char('/')})
    n.replace(c, QLatin1Char('_'));
  return DropTrailingBlanks(n);
}

QString TExportFileNamer::CleanExt(const QString &ext) {
  // Only one leading dot is dropped, so "..txt" gives ".txt"; "/" becomes ".", so "tar/gz" gives
  // "tar.gz".
  QString e = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
  e.remove(QLatin1Char('\\'));
  e.replace(QLatin1Char('/'), QLatin1Char('.'));
  return DropTrailingBlanks(e);
}

QString TExportFileNamer::BlockFolderName(int serial, int count) {
  // A count of zero or less is taken as 1, which gives each serial its own block; e.g. serial 7
  // gives "7-7".
  if (count <= 0)
    count = 1;
  // The quotient is cast before multiplying, so the block bounds are computed in 64 bits; serial
  // 150 with count 100 gives start 100 and "101-200", and serial 100 gives "1-100".
  const qint64 start = qint64((serial - 1) / count) * count;
  return QString::number(start + 1) + QLatin1Char('-') + QString::number(start + count);
}

QString TExportFileNamer::ValueSubFolder(const QString &value) {
  QString v = value;
  v.replace(QLatin1Char('/'), QLatin1Char('_'));
  QStringList levels;
  // E.g. "a/b\..\c  " gives "a_b/_/c"; a level that is empty or only blanks is dropped.
  for (const QString &part : v.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    const QString level = DropTrailingBlanks(part);
    if (level.isEmpty())
      continue;
    if (level == QLatin1String(".") || level == QLatin1String(".."))
      levels.append(QStringLiteral("_"));
    else
      levels.append(level);
  }
  return levels.join(QLatin1Char('/'));
}

QString TExportFileNamer::FilePath(const QString &targetFolder, const QString &subFolder, const QString &name,
                                   const QString &ext) {
  QString folder = QDir::fromNativeSeparators(targetFolder);
  // Trailing slashes are cut so that the join below adds exactly one, but a lone "/" is kept as
  // the root.
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  if (!subFolder.isEmpty())
    folder += QLatin1Char('/') + subFolder;
  // Without an extension the name stands alone, with no "." after it.
  const QString fileName = ext.isEmpty() ? name : name + QLatin1Char('.') + ext;
  // E.g. target "out/", sub folder "x", name "a" and ext "bin" give "out/x/a.bin".
  const QString path = folder + QLatin1Char('/') + fileName;
  // The file itself must be one plain entry of its folder: "." and ".." are not files.
  if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
      fileName.contains(QLatin1Char('/')))
    throw EGravelin(QStringLiteral("Invalid file name \"%1\"").arg(fileName));
  // Compared as absolute, cleaned paths, so "." or any relative target holds its files.
  const QString root = AbsoluteCleanPath(QDir::fromNativeSeparators(targetFolder));
  const QString clean = AbsoluteCleanPath(path);
  // A "/" is added to the root before the prefix test, so a sibling such as "out2" does not pass
  // as inside "out"; the root "/" already ends in one. The path returned is the joined one, not
  // the cleaned one.
  if (!clean.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/')))
    throw EGravelin(QStringLiteral("The file \"%1\" would lie outside the folder \"%2\"").arg(path, root));
  return path;
}
