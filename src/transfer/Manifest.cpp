/*
 * Builds, writes, reads and checks a sha256sum-compatible manifest of an export folder. TManifest
 * keeps paths in insertion order in FPaths, with their hashes in FHashes. Text formats them and
 * Write stores that text through TReplacingFile. Read parses the folder's file back, escaping and
 * unescaping names the way sha256sum does. THashingDevice feeds written bytes to nettle's SHA-256,
 * and HashFile and CheckFolderAgainstManifest use it to hash files on disk again.
 */
#include "transfer/Manifest.h"

#include "util/Exception.h"
#include "util/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString TManifest::FileName = QStringLiteral("SHA256SUMS");

namespace {
// Only these three characters force the escaped form; every other byte, blanks included, is
// written as it is.
bool NeedsEscape(const QByteArray &name) {
  return name.contains('\\') || name.contains('\n') || name.contains('\r');
}

QByteArray Escape(const QByteArray &name) {
  QByteArray out;
  out.reserve(name.size() + 8);
  for (const char c : name) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Undoes Escape; false for a backslash followed by anything else.
bool Unescape(const QByteArray &text, QByteArray &name) {
  name.clear();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // A lone trailing backslash is malformed: "a\" fails, while "a\\" gives "a\".
    if (++i >= text.size())
      return false;
    if (text[i] == '\\')
      name += '\\';
    else if (text[i] == 'n')
      name += '\n';
    else if (text[i] == 'r')
      name += '\r';
    else
      return false;
  }
  return true;
}

bool IsHexHash(const QByteArray &text) {
  if (text.size() != 64)
    return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return false;
  return true;
}
} // namespace

void TManifest::Add(const QString &path, const QByteArray &hash) {
  // FHashes decides membership, so FPaths never holds a path twice.
  if (!FHashes.contains(path))
    FPaths << path;
  FHashes.insert(path, hash);
}

QByteArray TManifest::Text() const {
  QByteArray text;
  for (const QString &path : FPaths) {
    // The path is converted to the local 8-bit file name encoding, the bytes sha256sum sees.
    const QByteArray name = QFile::encodeName(path);
    // The escape marker goes before the hash, as sha256sum writes it: path "a\b" becomes "\<hash>
    // a\\b".
    if (NeedsEscape(name))
      text += '\\' + FHashes.value(path) + "  " + Escape(name) + '\n';
    else
      text += FHashes.value(path) + "  " + name + '\n';
  }
  return text;
}

QString TManifest::ManifestPath(const QString &folder) { return QDir(folder).filePath(FileName); }

void TManifest::Write(const QString &folder) const {
  const QString path = ManifestPath(folder);
  TReplacingFile file(folder);
  file.Open(path);
  const QByteArray text = Text();
  // A short write throws before Commit, so Commit is reached only after the whole text was
  // written.
  if (file.Device().write(text) != text.size())
    throw EInOutError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                      file.Device().errorString());
  file.Commit(path);
}

TManifest TManifest::Read(const QString &folder, bool *found, QStringList *problems) {
  TManifest manifest;
  QFile file(ManifestPath(folder));
  // A directory named SHA256SUMS and a file that cannot be opened both count as not found.
  const bool exists = QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
  if (found)
    *found = exists;
  if (!exists)
    return manifest;
  int lineNo = 0;
  // Splitting on "\n" and dropping a trailing "\r" accepts both LF and CRLF files; lineNo counts
  // blank lines too, so a problem names the line as an editor shows it.
  for (QByteArray line : file.readAll().split('\n')) {
    ++lineNo;
    if (line.endsWith('\r'))
      line.chop(1);
    if (line.isEmpty())
      continue;
    const bool escaped = line.startsWith('\\');
    if (escaped)
      line.remove(0, 1);
    // Folded to lower case, so stored hashes compare equal to HashFile's lower-case hex.
    const QByteArray hash = line.left(64).toLower();
    QByteArray name;
    // Layout checked: 64 hex digits, a blank, then a blank (text mode) or "*" (binary mode), then
    // a name of at least one byte, hence size > 66.
    const bool ok = IsHexHash(hash) && line.size() > 66 && line[64] == ' ' &&
                    (line[65] == ' ' || line[65] == '*') &&
                    (escaped ? Unescape(line.mid(66), name) : (name = line.mid(66), true));
    // A bad line is reported and skipped; the remaining lines are still read.
    if (!ok) {
      if (problems)
        *problems << QStringLiteral("line %1 of %2 is not a line of sha256sum").arg(lineNo).arg(FileName);
      continue;
    }
    // A path listed twice keeps its first place and takes the later line's hash.
    manifest.Add(QFile::decodeName(name), hash);
  }
  return manifest;
}

QByteArray TManifest::HashFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
  THashingDevice hash;
  // A 1 MiB buffer, left uninitialised because each read fills it.
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(buffer.data(), buffer.size());
    if (n < 0)
      throw EInOutError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    if (n == 0)
      break;
    // The device has no target, so it only hashes.
    hash.write(buffer.constData(), n);
  }
  return hash.HexHash();
}

THashingDevice::THashingDevice(QIODevice *target) : FTarget(target) {
  sha256_init(&FHash);
  // QIODevice::write refuses to write to a device that is not open, so it is opened write-only
  // here.
  open(QIODevice::WriteOnly);
}

QByteArray THashingDevice::HexHash() const {
  sha256_ctx copy = FHash; // the digest resets the state it is taken from
  QByteArray digest(SHA256_DIGEST_SIZE, Qt::Uninitialized);
  sha256_digest(&copy, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
  return digest.toHex();
}

// When the target takes fewer bytes than given, the chunk fails and is not hashed, so the hash
// covers only bytes the target took in full.
qint64 THashingDevice::writeData(const char *data, qint64 length) {
  if (FTarget) {
    const qint64 written = FTarget->write(data, length);
    if (written != length) {
      setErrorString(FTarget->errorString());
      return -1;
    }
  }
  sha256_update(&FHash, size_t(length), reinterpret_cast<const uint8_t *>(data));
  FBytes += length;
  return length;
}

TFolderCheck CheckFolderAgainstManifest(const QString &folder) {
  TFolderCheck check;
  const TManifest manifest = TManifest::Read(folder, &check.ManifestFound, &check.Problems);
  for (const QString &path : manifest.Paths()) {
    const QString file = QDir(folder).filePath(path);
    // A path that is not a regular file, such as a directory, is reported as missing.
    if (!QFileInfo(file).isFile()) {
      check.Missing << path;
      continue;
    }
    QByteArray hash;
    // A file that exists but cannot be read is also reported as missing, and the check goes on.
    try {
      hash = TManifest::HashFile(file);
    } catch (const std::exception &) {
      check.Missing << path;
      continue;
    }
    if (hash == manifest.Hash(path))
      ++check.Matched;
    else
      check.Changed << path;
  }
  return check;
}
