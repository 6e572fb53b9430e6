#include "db/CryptUtil.h"
#include "settings/GravelinSettings.h"
#include "settings/IniFile.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

// Fixed vectors computed independently with OpenSSL:
//   key = ASCII of the first 8 upper-case hex digits of
//         printf '5\0003\0001' | openssl dgst -md5        (first 5 bytes of UTF-16LE "53127")
//   cipher = printf 'secret\0\0' | openssl enc -des-ecb -nopad -K <key> -provider legacy -provider default
namespace {
struct TVector {
  QString passPhrase;
  QString plain;
  QString cipher;
};

const QList<TVector> kVectors = {
    {"53127", "", ""},
    {"53127", "secret", "32043a6398c92eb5"},
    {"53127", "password1", "916b6242a3fa2db0c0b36ab9c2726430"},
    {"53127", "12345678", "e8645c684f8f37d1"},
    {"53127", "db2admin!pw#2026X", "bcb35301a901a3dd6ad1b36cf4334b8d740033e44053c806"},
    {"00000", "secret", "7a7b22b07f56518a"},
    {"00000", "password1", "adda8ea7c1f2eb4a2c0c2593779f60a0"},
    {"00000", "12345678", "c25be8d1240ef82a"},
    {"00000", "db2admin!pw#2026X", "5f12a978d3f1af4b59a74fd5121952af946477c0c49dde40"},
};
} // namespace

TEST(CryptUtil, KeyIsDerivedFromHalfTheUtf16Bytes) {
  EXPECT_EQ(CipherKey("53127"), QByteArray("3471538E"));
  EXPECT_EQ(CipherKey("00000"), QByteArray("E7828BBE"));
  EXPECT_EQ(DefaultCipherPassPhrase, "53127");
}

TEST(CryptUtil, MatchesIndependentVectors) {
  for (const TVector &v : kVectors) {
    EXPECT_EQ(EncryptPassword(v.plain, v.passPhrase), v.cipher) << v.plain.toStdString();
    EXPECT_EQ(DecryptPassword(v.cipher, v.passPhrase), v.plain) << v.cipher.toStdString();
    EXPECT_EQ(DecryptPassword(v.cipher.toUpper(), v.passPhrase), v.plain) << "upper-case hex";
  }
}

TEST(CryptUtil, CipherLengthFollowsPaddedLength) {
  TTempHome home;
  for (int n = 0; n <= 17; ++n) {
    const QString text(n, QLatin1Char('p'));
    const QString cipher = EncryptPassword(text);
    EXPECT_EQ(cipher.size(), ((n + 7) / 8) * 16) << n;
    EXPECT_EQ(DecryptPassword(cipher), text) << n;
  }
}

TEST(CryptUtil, WideCharactersSurviveAndOldLowByteCiphersStillRead) {
  // Cutting U+20AC to 0xAC would make a saved password useless: text beyond one
  // byte per character is kept whole.
  for (const QString &text :
       {QString::fromUtf8("é€x"), QString::fromUtf8("пароль"), QString::fromUtf8("密码😀"),
        // Texts that begin like the mark the wide form is kept behind (QString::fromUtf8
        // would drop a leading U+FEFF).
        QString(2, QChar(0xFEFF)) + QString::fromUtf8("pass€"), QString(QChar(0xFEFF)),
        QString::fromLatin1("\xEF\xBB\xBFlatin")}) {
    const QString cipher = EncryptPassword(text, "53127");
    EXPECT_EQ(DecryptPassword(cipher, "53127"), text) << cipher.toStdString();
    EXPECT_NE(DecryptPassword(cipher, "00000"), text);
  }
  // Ciphers written with one byte per character read as before.
  EXPECT_EQ(DecryptPassword("6163a92d1a29e423", "53127"), QString::fromUtf8("é\u00acx"));
  EXPECT_EQ(EncryptPassword(QString::fromUtf8("é\u00acx"), "53127"), "6163a92d1a29e423");
}

TEST(CryptUtil, TrailingOddDigitAndPartialBlockAreIgnored) {
  EXPECT_EQ(DecryptPassword("32043a6398c92eb5f", "53127"), "secret");
  EXPECT_EQ(DecryptPassword("32043a6398c92eb5abcd", "53127"), "secret");
  EXPECT_EQ(DecryptPassword("32043a", "53127"), "");
  // The odd last character is dropped before any check.
  EXPECT_EQ(DecryptPassword("32043a6398c92eb5z", "53127"), "secret");
}

TEST(CryptUtil, FailureMessages) {
  for (const QString &bad : {QString("zz"), QString("32043a6398c92eg5"), QString("0x12"), QString("  ")}) {
    try {
      DecryptPassword(bad, "53127");
      ADD_FAILURE() << "no error for " << bad.toStdString();
    } catch (const EGravelin &e) {
      EXPECT_EQ(e.Message(), "Error: not a Hex String");
    }
  }
  for (const QString &bad : {QString(QChar(0)), QString("pw") + QChar(0)}) {
    try {
      EncryptPassword(bad, "53127");
      ADD_FAILURE() << "no error";
    } catch (const EGravelin &e) {
      EXPECT_EQ(e.Message(), "Error: the last char is NULL char.");
    }
  }
  // A U+0000 inside the text is allowed; deciphering drops it only at the end.
  EXPECT_EQ(DecryptPassword(EncryptPassword(QString("a") + QChar(0) + "b", "53127"), "53127"),
            QString("a") + QChar(0) + "b");
}

TEST(CryptUtil, PassPhraseComesFromConfigIni) {
  TTempHome home;
  EXPECT_EQ(CipherPassPhrase(), "53127");
  EXPECT_EQ(EncryptPassword("secret"), "32043a6398c92eb5");
  TIniFile(ConfigIniPath()).WriteString("Security", "PassPhrase", "00000");
  EXPECT_EQ(CipherPassPhrase(), "00000");
  EXPECT_EQ(EncryptPassword("secret"), "7a7b22b07f56518a");
  EXPECT_EQ(DecryptPassword("7a7b22b07f56518a"), "secret");
  TIniFile(ConfigIniPath()).WriteString("Security", "PassPhrase", "");
  EXPECT_EQ(CipherPassPhrase(), "53127");
}
