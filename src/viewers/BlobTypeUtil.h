#pragma once

#include <QByteArray>

class TFieldLink;

// Content kinds recognised from the first bytes of a value; a null value is
// neither. Only a bounded beginning of the value is ever read.
bool IsRtf(const TFieldLink &field);
bool IsPdf(const TFieldLink &field);
// The same tests on the beginning of a value (as many bytes as the value has, up
// to kContentPrefixBytes).
bool IsRtfText(const QByteArray &prefix);
bool IsPdfText(const QByteArray &prefix);
// Enough bytes for ten characters of any UTF-8 text.
constexpr qint64 kContentPrefixBytes = 40;
