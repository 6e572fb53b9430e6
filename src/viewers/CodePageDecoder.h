#pragma once

#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>

class QStringDecoder;

// Decodes 8-bit text in Windows code pages, as RTF and other Windows formats name
// them by number (1252, 1251, 932, ...), through the decoders this system has.
class TCodePageDecoder {
public:
  TCodePageDecoder();
  ~TCodePageDecoder();

  // False when this system has no decoder for the code page.
  bool Knows(int codePage);
  // The bytes read in that code page; an unknown one is read as Windows-1252. A
  // multi-byte character cut off at the end becomes a replacement character.
  QString Decode(QByteArrayView bytes, int codePage);

private:
  QStringDecoder *DecoderFor(int codePage);

  // nullptr for a code page without a decoder.
  std::map<int, std::unique_ptr<QStringDecoder>> FDecoders;
};

// The code page of a Windows font character set (RTF's \fcharsetN); 0 when the
// character set stands for the document's own code page.
int CodePageOfCharset(int charset);
