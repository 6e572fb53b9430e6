#pragma once

#include <QByteArray>
#include <QString>

// Decoding of text files written by people or by other platforms: a byte-order
// mark selects UTF-8 or UTF-16; without one the bytes are UTF-8 when they are
// valid UTF-8 and Latin-1 otherwise, so files made with a Windows code page load.
QString DecodeText(const QByteArray &bytes);

// Text is always written as UTF-8 without a byte-order mark.
QByteArray EncodeText(const QString &text);

// The platform's line break for files meant for people.
inline constexpr char sLineBreak[] = "\n";
