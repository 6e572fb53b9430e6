#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reading and writing pictures in every format the installed image plugins know.

// What reading a picture gave: a null picture when it could not be read, with the
// reader's reason when the data looked like a picture but did not decode.
struct TPictureRead {
  QImage Picture;
  bool Recognised = false;
  QString Error;
};

// Whether the first bytes of some data are those of a picture format that can be
// read (the content decides, never a name).
bool LooksLikePicture(const QByteArray &prefix);
// Enough of the beginning of a value for LooksLikePicture.
constexpr qint64 kPicturePrefixBytes = 16 * 1024;
// Decodes the file by its content.
TPictureRead ReadPicture(const QString &fileName);
// Writes the picture in the format its name's extension asks for; the file appears
// whole or not at all. Raises EInOutError when the format cannot be written or the
// file cannot.
void WritePicture(const QImage &picture, const QString &fileName);

// Dialog filters ("description (patterns)|patterns|..."): every readable format
// (with one entry for all of them first, and all files last), every writable one
// (PNG first).
QString OpenPictureFilter();
QString SavePictureFilter();
