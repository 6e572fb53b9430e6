#pragma once

#include <QByteArray>
#include <QString>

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

// What the beginning of a value holds, as far as the choice of a view needs it.
enum class TValueContent { Other, Pdf, Rtf, Xml, Html, Json, Text };

// The bytes of a value looked at to tell its content (within the field link's kept
// beginning, so asking costs no second read).
constexpr qint64 kContentSniffBytes = 16 * 1024;

// The beginning of a value read as text: a byte-order mark selects UTF-8 or
// UTF-16, else valid UTF-8, else Windows-1252; none when it holds control
// characters other than tab, line feed, form feed and carriage return (or an
// invalid UTF-8 / UTF-16 sequence). whole: prefix is the whole value, so a
// character cut at its end is an error rather than the cut of the read.
bool DecodePrefixText(const QByteArray &prefix, bool whole, QString &text);
// Whether text (the beginning of a value, whole or not) is a valid beginning of a
// JSON object or array: a bounded syntax check that accepts a cut anywhere when
// the value goes on, and needs the document complete when whole.
bool IsJsonBeginning(const QString &text, bool whole);
// The content of a value from its beginning: PDF, RTF, then for text an XML
// declaration or root element, an HTML document, a JSON object or array, else
// plain text; Other for anything else.
TValueContent ContentOfPrefix(const QByteArray &prefix, bool whole);
// The content of the field's value (Other for null), from its first
// kContentSniffBytes bytes.
TValueContent ContentOf(const TFieldLink &field);

// The bytes looked at to name a binary value's file type.
constexpr qint64 kFileTypeSniffBytes = 64 * 1024;
// The file type of a value from its beginning, for a view that shows only bytes:
// "<description> (<MIME type>)", with a hint to use Open With when no view of the
// editor shows that type; empty when the type is not known. Office Open XML
// documents (zip archives) are told apart by the names of their parts.
QString FileTypeNote(const QByteArray &prefix);
