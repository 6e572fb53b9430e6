/*
 * Reads, writes and lists pictures through Qt's image plugins. ReadPicture lets the content choose
 * the plugin, caps its memory, may ask it to decode scaled into a bound, and refuses sizes above
 * kMaxDecodedMegapixels. When the plugin reports no orientation, ReadPicture walks the file's JPEG
 * header (JpegExifOrientation, then TiffOrientation) and turns the decoded picture with
 * Transformed. WritePicture picks the writer from the file suffix and writes through QSaveFile.
 * The filter functions turn the plugins' MIME types into dialog filter strings.
 */
#include "viewers/PictureFiles.h"

#include "util/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <atomic>

namespace {
// A decoded picture may take up to this much memory, well below what a desktop can
// spare: a small file that claims an enormous size is stopped before it is read.
constexpr int kAllocationLimitMiB = int(kMaxDecodedMegapixels * 4);
// How much of a JPEG's beginning is searched for its EXIF segment.
constexpr qint64 kJpegHeadBytes = 256 * 1024;

std::atomic<qint64> DecodeCount{0};

// The orientation tag of a TIFF header (the body of an EXIF segment), 0 for none.
int TiffOrientation(QByteArrayView tiff) {
  const bool little = tiff.startsWith("II");
  if (!little && !tiff.startsWith("MM"))
    return 0;
  // Reads an unsigned number of the given width at an offset, in the header's byte order. It
  // returns -1 when any byte falls outside the data (negative offsets too), so a bad offset ends
  // the search instead of reading past the end. Bytes 12 01 read little-endian, and 01 12 read
  // big-endian, both give 0x0112.
  const auto number = [&](qsizetype at, int bytes) -> qint64 {
    if (at < 0 || at + bytes > tiff.size())
      return -1;
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= qint64(uchar(tiff[at + (little ? i : bytes - 1 - i)])) << (8 * i);
    return value;
  };
  if (number(2, 2) != 42)
    return 0;
  const qint64 directory = number(4, 4);
  const qint64 count = number(directory, 2);
  for (qint64 i = 0; i < count; ++i) {
    // Entries are 12 bytes each and follow the directory's 2-byte count: with the directory at 8,
    // entry 0 starts at 10 and entry 1 at 22.
    const qint64 entry = directory + 2 + 12 * i;
    const qint64 tag = number(entry, 2);
    if (tag < 0)
      return 0;
    if (tag != 0x0112)
      continue;
    const qint64 type = number(entry + 2, 2);
    // Type 3 keeps its value in the two bytes at offset 8 of the entry, type 4 in four bytes; any
    // other type, or a value outside 1..8, gives 0. Only the first entry with the tag decides.
    const qint64 value = type == 3 ? number(entry + 8, 2) : type == 4 ? number(entry + 8, 4) : -1;
    return value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

QImageIOHandler::Transformations TransformationOfOrientation(int orientation) {
  switch (orientation) {
  case 2:
    return QImageIOHandler::TransformationMirror;
  case 3:
    return QImageIOHandler::TransformationRotate180;
  case 4:
    return QImageIOHandler::TransformationFlip;
  case 5:
    return QImageIOHandler::TransformationFlipAndRotate90;
  case 6:
    return QImageIOHandler::TransformationRotate90;
  case 7:
    return QImageIOHandler::TransformationMirrorAndRotate90;
  case 8:
    return QImageIOHandler::TransformationRotate270;
  default:
    return QImageIOHandler::TransformationNone;
  }
}

// Mirrored first, then turned clockwise, as the orientations are defined.
QImage Transformed(const QImage &picture, QImageIOHandler::Transformations transformation) {
  if (transformation == QImageIOHandler::TransformationNone)
    return picture;
  if (transformation == QImageIOHandler::TransformationRotate270)
    return picture.transformed(QTransform().rotate(270));
  QImage result = picture.mirrored(transformation & QImageIOHandler::TransformationMirror,
                                   transformation & QImageIOHandler::TransformationFlip);
  if (transformation & QImageIOHandler::TransformationRotate90)
    result = result.transformed(QTransform().rotate(90));
  return result;
}

QString TooLargeError() {
  return QStringLiteral("The picture is larger than %1 megapixels.").arg(kMaxDecodedMegapixels);
}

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

// Builds one dialog entry: the label with its patterns joined by spaces, a bar, then the patterns
// joined by semicolons. "D" with *.jpg and *.jpeg gives "D (*.jpg *.jpeg)|*.jpg;*.jpeg".
QString FilterEntry(const QString &description, const QStringList &patterns) {
  return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")|") +
         patterns.join(QLatin1Char(';'));
}
} // namespace

bool LooksLikePicture(const QByteArray &prefix) {
  if (prefix.isEmpty())
    return false;
  // QBuffer needs a modifiable byte array, so the const prefix is copied. The copy lives as long
  // as the reader that reads it.
  QByteArray copy = prefix;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.canRead();
}

int JpegExifOrientation(const QByteArray &head) {
  if (!head.startsWith("\xFF\xD8"))
    return 0;
  qsizetype at = 2;
  // Walks the header one segment at a time. A header cut off by the limited read simply ends the
  // loop, and the result is 0.
  while (at + 4 <= head.size()) {
    if (uchar(head[at]) != 0xFF)
      return 0;
    const uchar marker = uchar(head[at + 1]);
    if (marker == 0xFF) { // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) // the picture data starts: no more header
      return 0;
    // The big-endian length counts its own two bytes but not the marker. A length of 16 at offset
    // 2 spans bytes 4 to 19, the segment body is bytes 6 to 19, and the next marker is read at 20.
    const qsizetype length = (qsizetype(uchar(head[at + 2])) << 8) | uchar(head[at + 3]);
    if (length < 2 || at + 2 + length > head.size())
      return 0;
    const QByteArrayView segment = QByteArrayView(head).sliced(at + 4, length - 2);
    // Other APP1 segments (XMP) may stand before the EXIF one.
    if (marker == 0xE1 && segment.startsWith(QByteArrayView("Exif\0\0", 6)))
      return TiffOrientation(segment.sliced(6));
    at += 2 + length;
  }
  return 0;
}

qint64 PictureDecodeCount() { return DecodeCount.load(); }

TPictureRead ReadPicture(const QString &fileName, const QSize &bound) {
  TPictureRead result;
  QImageReader reader(fileName);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  // Plugins refuse to allocate more than 512 MiB (128 megapixels at four bytes each) for one
  // picture.
  reader.setAllocationLimit(kAllocationLimitMiB);
  if (!reader.canRead())
    return result;
  result.Recognised = true;
  // The image plugin misses some orientations (an EXIF segment after another APP1
  // segment): then the header is read here.
  QImageIOHandler::Transformations transformation = reader.transformation();
  QImageIOHandler::Transformations ownTransformation = QImageIOHandler::TransformationNone;
  // The file's head is read here only when the plugin reports no orientation; a head that is not a
  // JPEG yields 0, and so no transformation. ownTransformation is kept apart because read()
  // applies only the plugin's own transformation.
  if (transformation == QImageIOHandler::TransformationNone) {
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
      ownTransformation = TransformationOfOrientation(JpegExifOrientation(file.read(kJpegHeadBytes)));
    transformation = ownTransformation;
  }
  // A quarter turn swaps width and height: FullSize and the bound are upright, while the reader's
  // size and scaled size are as stored.
  const bool turned = transformation & QImageIOHandler::TransformationRotate90;
  const QSize stored = reader.size();
  result.FullSize = turned ? stored.transposed() : stored;
  const qint64 fullPixels = stored.isValid() ? qint64(stored.width()) * stored.height() : 0;
  QSize decoded = result.FullSize;
  // Example: a stored 4000x3000 picture with a quarter turn is 3000x4000 upright. A bound of
  // 800x600 scales that to 450x600, and the reader is asked for 600x450 in stored terms.
  if (bound.isValid() && decoded.isValid() &&
      (decoded.width() > bound.width() || decoded.height() > bound.height())) {
    decoded.scale(bound, Qt::KeepAspectRatio);
    decoded = decoded.expandedTo(QSize(1, 1));
    reader.setScaledSize(turned ? decoded.transposed() : decoded);
  }
  // Checked on the size to be decoded. A 12000x12000 picture (144 megapixels) passes when the
  // bound brings it below 128 megapixels, and stops here when no bound is given.
  if (decoded.isValid() && qint64(decoded.width()) * decoded.height() > kMaxDecodedMegapixels * 1000000) {
    result.Error = TooLargeError();
    return result;
  }
  ++DecodeCount;
  if (!reader.read(&result.Picture)) {
    result.Picture = QImage();
    // Plugins that cannot decode scaled (and PNG's, which scales rows it decoded
    // whole) ask for the whole picture's memory, which the allocation limit stops.
    result.Error = fullPixels > kMaxDecodedMegapixels * 1000000 ? TooLargeError() : reader.errorString();
    return result;
  }
  // Applies only the orientation found here; an orientation the plugin reported was already
  // applied by read().
  result.Picture = Transformed(result.Picture, ownTransformation);
  if (!result.FullSize.isValid())
    result.FullSize = result.Picture.size();
  return result;
}

void WritePicture(const QImage &picture, const QString &fileName) {
  const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
    throw EInOutError(QStringLiteral("Cannot save the picture as \"") + fileName +
                      QStringLiteral("\": this kind of picture cannot be written."));
  // QSaveFile replaces the target only on commit, so if any step below throws, the uncommitted
  // file is discarded and the target keeps its old contents.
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
  // The "All pictures" entry gathers every format's patterns, with duplicates removed, and goes
  // first. The catch-all for every file goes last.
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
  // Entries come sorted by description; the stable partition moves the PNG entry to the front and
  // keeps the others in that order.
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
