#include "db/CryptUtil.h"

#include "settings/GravelinSettings.h"
#include "settings/IniFile.h"
#include "util/Exception.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <nettle/des.h>
#include <nettle/md5.h>

const QString DefaultCipherPassPhrase = QStringLiteral("53127");

namespace {
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QString kNullCharError = QStringLiteral("Error: the last char is NULL char.");
const QString kNotHexError = QStringLiteral("Error: not a Hex String");

struct TDesKey {
  des_ctx ctx{};
  explicit TDesKey(const QString &passPhrase) {
    const QByteArray key = CipherKey(passPhrase);
    // Keys made of hex-digit codes are never weak, and parity bits are not checked.
    des_set_key(&ctx, reinterpret_cast<const uint8_t *>(key.constData()));
  }
};

int HexValue(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  return -1;
}
} // namespace

QString CipherPassPhrase() {
  const QString path = ConfigIniPath();
  if (!QFileInfo::exists(path))
    return DefaultCipherPassPhrase;
  const QString value =
      TMyIniFile(path).ReadString(QStringLiteral("Security"), QStringLiteral("PassPhrase"), QString());
  return value.isEmpty() ? DefaultCipherPassPhrase : value;
}

QByteArray CipherKey(const QString &passPhrase) {
  QByteArray utf16;
  utf16.reserve(passPhrase.size() * 2);
  for (QChar c : passPhrase) {
    utf16.append(static_cast<char>(c.unicode() & 0xff));
    utf16.append(static_cast<char>(c.unicode() >> 8));
  }
  // Only as many bytes as the phrase has characters: half of its UTF-16 form.
  const QByteArray input = utf16.left(passPhrase.size());
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, static_cast<size_t>(input.size()), reinterpret_cast<const uint8_t *>(input.constData()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, MD5_DIGEST_SIZE, digest);
  const QByteArray hex =
      QByteArray(reinterpret_cast<const char *>(digest), MD5_DIGEST_SIZE).toHex().toUpper();
  return hex.left(DES_KEY_SIZE);
}

QString EncryptPassword(const QString &text) { return EncryptPassword(text, CipherPassPhrase()); }

QString EncryptPassword(const QString &text, const QString &passPhrase) {
  if (!text.isEmpty() && text.back() == QChar(0))
    throw EGravelin(kNullCharError);
  QByteArray plain;
  plain.reserve(text.size() + DES_BLOCK_SIZE);
  const bool singleBytes = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
  // A one-byte password whose bytes begin like the mark would read back as UTF-8:
  // it takes the UTF-8 form too.
  const bool looksMarked = text.startsWith(QString::fromLatin1(kUtf8Mark));
  if (singleBytes && !looksMarked) {
    // The format of every existing file: one byte per character.
    for (QChar c : text)
      plain.append(static_cast<char>(c.unicode()));
  } else {
    // Characters beyond one byte would be cut to their low byte: such a password
    // is kept as UTF-8 behind a byte-order mark, which no one-byte password starts with.
    plain = kUtf8Mark + text.toUtf8();
  }
  while (plain.size() % DES_BLOCK_SIZE != 0)
    plain.append('\0');
  const TDesKey key(passPhrase);
  QByteArray cipher(plain.size(), '\0');
  for (qsizetype i = 0; i < plain.size(); i += DES_BLOCK_SIZE)
    des_encrypt(&key.ctx, DES_BLOCK_SIZE, reinterpret_cast<uint8_t *>(cipher.data() + i),
                reinterpret_cast<const uint8_t *>(plain.constData() + i));
  return QString::fromLatin1(cipher.toHex());
}

QString DecryptPassword(const QString &hex) { return DecryptPassword(hex, CipherPassPhrase()); }

QString DecryptPassword(const QString &hex, const QString &passPhrase) {
  QByteArray cipher;
  cipher.reserve(hex.size() / 2);
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexValue(hex.at(i));
    const int low = HexValue(hex.at(i + 1));
    if (high < 0 || low < 0)
      throw EGravelin(kNotHexError);
    cipher.append(static_cast<char>(high * 16 + low));
  }
  cipher.truncate(cipher.size() - cipher.size() % DES_BLOCK_SIZE);
  const TDesKey key(passPhrase);
  QByteArray plain(cipher.size(), '\0');
  for (qsizetype i = 0; i < cipher.size(); i += DES_BLOCK_SIZE)
    des_decrypt(&key.ctx, DES_BLOCK_SIZE, reinterpret_cast<uint8_t *>(plain.data() + i),
                reinterpret_cast<const uint8_t *>(cipher.constData() + i));
  while (!plain.isEmpty() && plain.back() == '\0')
    plain.chop(1);
  if (plain.startsWith(kUtf8Mark)) {
    // Only the first mark is ours: one that begins the password itself is kept.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(plain.mid(kUtf8Mark.size()));
  }
  return QString::fromLatin1(plain);
}
