#pragma once

#include <QByteArray>
#include <QString>

// The cipher of saved passwords: single DES, each 8-byte block on its own, under
// a key derived from a five-digit pass phrase, written as lower-case hex text.
// The format is kept as it is so that stored logons and task files made by earlier
// versions still decipher.

// The pass phrase compiled into the program; also the default of the setting.
extern const QString DefaultCipherPassPhrase;

// The pass phrase in use: "PassPhrase" of the section "Security" in "config.ini",
// or DefaultCipherPassPhrase when the file or the value is absent or empty.
QString CipherPassPhrase();

// The 8 key bytes: the ASCII codes of the first 8 digits of the upper-case hex MD5
// digest of the first length() bytes of the pass phrase's UTF-16LE form.
QByteArray CipherKey(const QString &passPhrase);

// Raises EGravelin "Error: the last char is NULL char." for a text ending in U+0000.
// Characters are reduced to their low byte.
QString EncryptPassword(const QString &text);
QString EncryptPassword(const QString &text, const QString &passPhrase);
// Raises EGravelin "Error: not a Hex String" for a character that is no hex digit.
QString DecryptPassword(const QString &hex);
QString DecryptPassword(const QString &hex, const QString &passPhrase);
