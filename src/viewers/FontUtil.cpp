/*
 * Converts fonts and colours between a one-line stored text, a plain description struct and Qt's
 * QFont and QColor. A colour value holds red in its low byte, or a palette slot under a 0xFF high
 * byte, and the name table is used both ways. FontToText writes the fields in a fixed order:
 * character set, quoted name, size, bracketed style, and an optional bracketed colour. TextToFont
 * reads them back in that order. ToQColor resolves system slots against the application palette
 * each time it is called.
 */
#include "viewers/FontUtil.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <optional>
#include <utility>

namespace {
// One row of the name table; lookups scan the rows in order and stop at the first match, by value
// or by name.
struct TColorName {
  TColorValue Value;
  const char *Name;
};

// Plain colours, then system colours (high byte 0xFF, low byte the palette slot).
constexpr std::array kColorNames{
    TColorName{0x000000, "clBlack"},
    TColorName{0x000080, "clMaroon"},
    TColorName{0x008000, "clGreen"},
    TColorName{0x008080, "clOlive"},
    TColorName{0x800000, "clNavy"},
    TColorName{0x800080, "clPurple"},
    TColorName{0x808000, "clTeal"},
    TColorName{0x808080, "clGray"},
    TColorName{0xC0C0C0, "clSilver"},
    TColorName{0x0000FF, "clRed"},
    TColorName{0x00FF00, "clLime"},
    TColorName{0x00FFFF, "clYellow"},
    TColorName{0xFF0000, "clBlue"},
    TColorName{0xFF00FF, "clFuchsia"},
    TColorName{0xFFFF00, "clAqua"},
    TColorName{0xFFFFFF, "clWhite"},
    TColorName{0xFF000005, "clWindow"},
    TColorName{0xFF000007, "clMenuText"},
    TColorName{0xFF000008, "clWindowText"},
    TColorName{0xFF00000D, "clHighlight"},
    TColorName{0xFF00000E, "clHighlightText"},
    TColorName{0xFF00000F, "clBtnFace"},
    TColorName{0xFF000011, "clGrayText"},
    TColorName{0xFF000012, "clBtnText"},
    TColorName{0xFF000017, "clInfoText"},
    TColorName{0xFF000018, "clInfoBk"},
};

// Copy(text, start, count) with positions from 1: empty for a count below 1.
QString Copy(const QString &text, int start, int count) {
  // A start below 1 also gives empty, so a missing comma (position 0) yields an empty field rather
  // than a slice of the text.
  if (count < 1 || start < 1)
    return QString();
  return text.mid(start - 1, count);
}

// Position (from 1) of the first comma; 0 when there is none.
int CommaAt(const QString &text) { return int(text.indexOf(QLatin1Char(','))) + 1; }

// Drops characters 1 to p.
void Cut(QString &text, int p) { text.remove(0, p); }

// Surrounding blanks are ignored; an empty or non-numeric field gives no value.
std::optional<int> ToInt(const QString &text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok)
    return std::nullopt;
  return value;
}
} // namespace

QString ColorToText(TColorValue color) {
  for (const TColorName &entry : kColorNames)
    if (entry.Value == color)
      return QString::fromLatin1(entry.Name);
  // A colour with no name is written as eight uppercase hex digits: 0x123456 becomes "$00123456".
  return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

bool TextToColor(const QString &text, TColorValue &color) {
  for (const TColorName &entry : kColorNames)
    if (text.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
      color = entry.Value;
      return true;
    }
  bool ok = false;
  // A "$" prefix reads the rest as hexadecimal, anything else as decimal; the 64-bit read lets the
  // range check below see values that do not fit 32 bits.
  const qlonglong value =
      text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  // Negative numbers down to the 32-bit signed minimum are accepted and wrap when stored: -1
  // becomes 0xFFFFFFFF.
  if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
    return false;
  color = TColorValue(value);
  return true;
}

QString FontToText(const TFontDescription &font, bool withColour) {
  QString style;
  if (font.Bold)
    style += QStringLiteral("|Bold");
  if (font.Italic)
    style += QStringLiteral("|Italic");
  if (font.Underline)
    style += QStringLiteral("|Underline");
  if (font.StrikeOut)
    style += QStringLiteral("|Strikeout");
  // Drops the bar before the first style name, so Bold and Italic give "Bold|Italic" and no styles
  // give "".
  if (style.startsWith(QLatin1Char('|')))
    style.remove(0, 1);
  // One pass: a "%" in the face name is not taken for a place marker.
  QString text = QStringLiteral("%1, \"%2\", %3, [%4]")
                     .arg(QString::number(font.Charset), font.Name, QString::number(font.Size), style);
  if (withColour)
    text += QStringLiteral(", [") + ColorToText(font.Color) + QLatin1Char(']');
  return text;
}

void TextToFont(const QString &source, TFontDescription &font, bool withColour) {
  QString text = source;
  // Each step takes the text up to the next comma, then cuts through that comma. Worked with
  // colour: in 1, "Courier New", 10, [Bold|Italic], [clWindowText] the first comma is at 2, and
  // Copy(text, 1, 1) gives "1".
  int p = CommaAt(text);
  const std::optional<int> charset = ToInt(Copy(text, 1, p - 1));
  if (!charset)
    return;
  font.Charset = *charset;
  Cut(text, p);

  p = CommaAt(text);
  // After the cut, the field reads blank, quote, name, quote. Starting at 3 with p - 4 characters
  // skips the first two and the closing quote: the comma is at 15, which gives the 11 characters
  // of Courier New.
  font.Name = Copy(text, 3, p - 4);
  Cut(text, p);

  p = CommaAt(text);
  // Starting at 2 skips the blank after the previous comma: " 10," gives "10".
  const std::optional<int> size = ToInt(Copy(text, 2, p - 2));
  if (!size)
    return;
  font.Size = *size;
  Cut(text, p);

  p = CommaAt(text);
  // The leading bar lets each flag test below look for "|Name", so one style name is not found
  // inside another.
  const QString style = QStringLiteral("|") + Copy(text, 3, p - 4);
  Cut(text, p);

  if (withColour) {
    TColorValue color = font.Color;
    // The colour is what follows " [" up to, but not including, the final character.
    if (!TextToColor(Copy(text, 3, int(text.size()) - 3), color))
      return;
    font.Color = color;
  }
  // Style flags are set only after the colour has parsed, so a colour that fails leaves the old
  // styles in place.
  font.Bold = style.contains(QStringLiteral("|Bold"));
  font.Italic = style.contains(QStringLiteral("|Italic"));
  font.Underline = style.contains(QStringLiteral("|Underline"));
  font.StrikeOut = style.contains(QStringLiteral("|Strikeout"));
}

QColor ToQColor(TColorValue color) {
  // For system colours, slots 0x05 and 0x18 both map to Base, and any slot not listed falls back
  // to WindowText.
  if ((color & 0xFF000000u) == 0xFF000000u) {
    const QPalette palette = QGuiApplication::palette();
    switch (color & 0xFFu) {
    case 0x05:
    case 0x18:
      return palette.color(QPalette::Base);
    case 0x0D:
      return palette.color(QPalette::Highlight);
    case 0x0E:
      return palette.color(QPalette::HighlightedText);
    case 0x0F:
      return palette.color(QPalette::Button);
    case 0x11:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x12:
      return palette.color(QPalette::ButtonText);
    default:
      return palette.color(QPalette::WindowText);
    }
  }
  // Plain colours keep red in the low byte, so 0x0000FF is pure red.
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColorValue FromQColor(const QColor &color) {
  // Alpha is dropped and the high byte stays 0, so the result is always a plain colour and never a
  // system one.
  return TColorValue(color.red()) | (TColorValue(color.green()) << 8) | (TColorValue(color.blue()) << 16);
}

QFont ToQFont(const TFontDescription &font) {
  QFont result(font.Name);
  // A size of zero or below keeps QFont's default size; the character set and colour are not
  // carried over.
  if (font.Size > 0)
    result.setPointSize(font.Size);
  result.setBold(font.Bold);
  result.setItalic(font.Italic);
  result.setUnderline(font.Underline);
  result.setStrikeOut(font.StrikeOut);
  return result;
}

TFontDescription FromQFont(const QFont &font, TColorValue color) {
  TFontDescription result;
  result.Name = font.family();
  // pointSize() is -1 for a font sized in pixels; such a font is stored as 10 points.
  result.Size = font.pointSize() > 0 ? font.pointSize() : 10;
  result.Bold = font.bold();
  result.Italic = font.italic();
  result.Underline = font.underline();
  result.StrikeOut = font.strikeOut();
  result.Color = color;
  return result;
}
