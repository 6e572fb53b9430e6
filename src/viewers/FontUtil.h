#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A colour as the stored font text writes it: 0x00BBGGRR for a plain colour, or a
// system colour (0xFF0000nn) that follows the desktop's palette.
using TColorValue = quint32;
constexpr TColorValue kWindowTextColor = 0xFF000008;

// The parts of a font that the stored font text keeps.
struct TFontDescription {
  int Charset = 1; // the default character set
  QString Name;
  int Size = 10; // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  TColorValue Color = kWindowTextColor;

  bool operator==(const TFontDescription &) const = default;
};

// One line: 1, "Courier New", 10, [Bold|Italic] and, with the colour,
// ", [clWindowText]" (a symbolic name when the colour has one, else "$" and eight
// hexadecimal digits).
QString FontToText(const TFontDescription &font, bool withColour);
// Applies the text to the font field by field (character set, name, size, colour,
// style); a part that does not parse ends the parse silently, keeping what was
// applied before it.
void TextToFont(const QString &text, TFontDescription &font, bool withColour);

QString ColorToText(TColorValue color);
// False (and color untouched) for an unknown name or a number that does not parse.
bool TextToColor(const QString &text, TColorValue &color);
QColor ToQColor(TColorValue color);
TColorValue FromQColor(const QColor &color);
QFont ToQFont(const TFontDescription &font);
TFontDescription FromQFont(const QFont &font, TColorValue color);
