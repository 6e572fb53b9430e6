#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reading and writing pictures in every format the installed image plugins know.

// What reading a picture gave: a null picture when it could not be read, with the
// reason when the data looked like a picture but did not decode.
struct TPictureRead {
  QImage Picture;
  // The whole picture's size, upright; the picture may be decoded smaller.
  QSize FullSize;
  bool Recognised = false;
  QString Error;
};

// The most pixels a picture is decoded with (at four bytes a pixel, 512 MiB): a
// larger one is shown only where its format decodes it scaled down (JPEG), else
// not at all, with this reason.
constexpr qint64 kMaxDecodedMegapixels = 128;

// Whether the first bytes of some data are those of a picture format that can be
// read (the content decides, never a name).
bool LooksLikePicture(const QByteArray &prefix);
// Enough of the beginning of a value for LooksLikePicture.
constexpr qint64 kPicturePrefixBytes = 16 * 1024;
// Decodes the file by its content, upright as its orientation says (a JPEG's EXIF
// orientation is read here when the image plugin reports none). With a valid bound,
// a larger picture is decoded scaled down into it, proportions kept: a picture of
// many megapixels shown in a window then costs what the window shows.
TPictureRead ReadPicture(const QString &fileName, const QSize &bound = QSize());
// How many times ReadPicture decoded a picture in this process.
qint64 PictureDecodeCount();
// The orientation (1 to 8) the first EXIF segment of a JPEG's header states; 0
// when it states none.
int JpegExifOrientation(const QByteArray &head);
// Writes the picture in the format its name's extension asks for; the file appears
// whole or not at all. Raises EInOutError when the format cannot be written or the
// file cannot.
void WritePicture(const QImage &picture, const QString &fileName);

// Dialog filters ("description (patterns)|patterns|..."): every readable format
// (with one entry for all of them first, and all files last), every writable one
// (PNG first).
QString OpenPictureFilter();
QString SavePictureFilter();
