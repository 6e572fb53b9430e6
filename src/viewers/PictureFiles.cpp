#include "viewers/PictureFiles.h"

#include "util/Exception.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QSaveFile>

#include <algorithm>

namespace {
// A decoded picture may take up to this much memory: Qt's default (256 MiB) stops
// at about 64 megapixels, which large scans pass. The limit still stops a small
// file that claims an enormous size.
constexpr int kAllocationLimitMiB = 1024;

struct TFormatEntry {
  QString Description;
  QStringList Patterns;
};

// One entry per MIME type of the formats, described by the MIME database.
QList<TFormatEntry> FormatEntries(const QList<QByteArray> &mimeTypes) {
  const QMimeDatabase mimes;
  QList<TFormatEntry> entries;
  QStringList seen;
  for (const QByteArray &name : mimeTypes) {
    const QMimeType type = mimes.mimeTypeForName(QString::fromLatin1(name));
    if (!type.isValid() || type.globPatterns().isEmpty() || seen.contains(type.name()))
      continue;
    seen << type.name();
    QString description = type.comment();
    if (!description.isEmpty())
      description[0] = description[0].toUpper();
    entries << TFormatEntry{description, type.globPatterns()};
  }
  std::sort(entries.begin(), entries.end(), [](const TFormatEntry &a, const TFormatEntry &b) {
    return a.Description.compare(b.Description, Qt::CaseInsensitive) < 0;
  });
  return entries;
}

QString FilterEntry(const QString &description, const QStringList &patterns) {
  return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")|") +
         patterns.join(QLatin1Char(';'));
}
} // namespace

bool LooksLikePicture(const QByteArray &prefix) {
  if (prefix.isEmpty())
    return false;
  QByteArray copy = prefix;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.canRead();
}

TPictureRead ReadPicture(const QString &fileName) {
  TPictureRead result;
  QImageReader reader(fileName);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kAllocationLimitMiB);
  if (!reader.canRead())
    return result;
  result.Recognised = true;
  if (!reader.read(&result.Picture)) {
    result.Picture = QImage();
    result.Error = reader.errorString();
  }
  return result;
}

void WritePicture(const QImage &picture, const QString &fileName) {
  const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
    throw EInOutError(QStringLiteral("Cannot save the picture as \"") + fileName +
                      QStringLiteral("\": this kind of picture cannot be written."));
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw CannotCreateFileError(fileName, file.errorString());
  QImageWriter writer(&file, format);
  if (!writer.write(picture))
    throw EInOutError(QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\". ") +
                      writer.errorString());
  if (!file.commit())
    throw EInOutError(QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
}

QString OpenPictureFilter() {
  const QList<TFormatEntry> entries = FormatEntries(QImageReader::supportedMimeTypes());
  QStringList all;
  QStringList filter;
  for (const TFormatEntry &entry : entries) {
    all << entry.Patterns;
    filter << FilterEntry(entry.Description, entry.Patterns);
  }
  all.removeDuplicates();
  filter.prepend(FilterEntry(QStringLiteral("All pictures"), all));
  filter << QStringLiteral("All (*.*)|*.*");
  return filter.join(QLatin1Char('|'));
}

QString SavePictureFilter() {
  QList<TFormatEntry> entries = FormatEntries(QImageWriter::supportedMimeTypes());
  // PNG keeps every picture as it is: it comes first.
  std::stable_partition(entries.begin(), entries.end(), [](const TFormatEntry &entry) {
    return entry.Patterns.contains(QStringLiteral("*.png"));
  });
  QStringList filter;
  for (const TFormatEntry &entry : entries)
    filter << FilterEntry(entry.Description, entry.Patterns);
  return filter.join(QLatin1Char('|'));
}
