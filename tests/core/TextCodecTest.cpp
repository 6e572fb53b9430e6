// Reading text made on any platform: byte-order marks, UTF-8, the Windows-1252 code
// page, and decoding piece by piece without losing or adding characters.
#include "util/TextCodec.h"
#include "settings/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "util/FileUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {
struct TDecodeCase {
  QByteArray bytes;
  QString expected;
};

const std::vector<TDecodeCase> &DecodeCases() {
  static const std::vector<TDecodeCase> cases = {
      {QByteArray("caf\xE9 au lait"), QStringLiteral("café au lait")},
      {QByteArray("caf\xE9"), QStringLiteral("café")},
      {QByteArray("\x80 \x93quoted\x94 \x96 \x97 \x85"), QStringLiteral("€ “quoted” – — …")},
      {QByteArray("\x81\x8D"), QString(QChar(0x81)) + QChar(0x8D)},
      {QStringLiteral("Grüße 😀 €").toUtf8(), QStringLiteral("Grüße 😀 €")},
      {QByteArray("\xEF\xBB\xBF") + QStringLiteral("€uro").toUtf8(), QStringLiteral("€uro")},
      {QByteArray("\xFF\xFE\xAC\x20u\0\x3D\xD8\x00\xDE", 10), QStringLiteral("€u😀")},
      {QByteArray("\xFE\xFF\x20\xAC\0u", 6), QStringLiteral("€u")},
      {QByteArray("\xEF"), QStringLiteral("ï")},
      {QByteArray("\xEF\xBB"), QStringLiteral("ï»")},
      {QByteArray("\xEF\xBB\xBF"), QString()},
      {QByteArray("\xED\xA0\x80"), QStringLiteral("í\u00A0€")}, // an encoded surrogate is no UTF-8
      {QByteArray(), QString()},
  };
  return cases;
}
} // namespace

TEST(TextCodec, DecodesByByteOrderMarkThenUtf8ThenWindows1252) {
  for (const TDecodeCase &c : DecodeCases())
    EXPECT_EQ(DecodeText(c.bytes), c.expected) << c.bytes.toHex().toStdString();
}

TEST(TextCodec, PiecesOfAnySizeDecodeAsTheWhole) {
  for (const TDecodeCase &c : DecodeCases()) {
    const TTextEncoding encoding = IsValidUtf8(c.bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
    for (qsizetype piece = 1; piece <= 4; ++piece) {
      TTextDecoder decoder(encoding);
      QString text;
      for (qsizetype at = 0; at < c.bytes.size(); at += piece)
        text += decoder.Decode(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)));
      text += decoder.Finish();
      EXPECT_EQ(text, c.expected) << c.bytes.toHex().toStdString() << " in pieces of " << piece;
    }
  }
}

TEST(TextCodec, AnIncompleteSequenceAtTheEndBecomesOneReplacementCharacter) {
  for (const QByteArray &bytes : {QByteArray("ab\xE2\x82"), QByteArray("ab\xF0\x9F\x98")}) {
    TTextDecoder decoder(TTextEncoding::Utf8);
    QString text = decoder.Decode(bytes);
    text += decoder.Finish();
    EXPECT_EQ(text, QStringLiteral("ab\uFFFD"));
  }
}

TEST(TextCodec, DeviceEncodingIsFoundFromItsPositionAndLeavesItThere) {
  QByteArray bytes = "skip" + QByteArray(100000, 'a') + QStringLiteral("é").toUtf8();
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  buffer.seek(4);
  EXPECT_EQ(TextEncodingWithoutBom(buffer), TTextEncoding::Utf8);
  EXPECT_EQ(buffer.pos(), 4);
  bytes.append('\xE9');
  EXPECT_EQ(TextEncodingWithoutBom(buffer), TTextEncoding::Windows1252);
  EXPECT_EQ(buffer.pos(), 4);
}

TEST(TextCodec, TextAndIniFilesMadeOnWindowsKeepTheirText) {
  TTempHome home;
  const QString text =
      WriteBytes(home.File(QStringLiteral("notes.sql")), "-- \x93price\x94 \x80 5\r\nselect 1\r\n");
  EXPECT_EQ(ReadTextLines(text), (QStringList{QStringLiteral("-- “price” € 5"), QStringLiteral("select 1")}));
  const QString ini =
      WriteBytes(home.File(QStringLiteral("task.ilt")), "[Task]\r\nTable=Pr\xE4mie\x96\x80\r\n");
  EXPECT_EQ(TMyIniFile(ini).ReadString(QStringLiteral("Task"), QStringLiteral("Table"), QString()),
            QStringLiteral("Prämie–€"));
}
