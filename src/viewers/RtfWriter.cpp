/*
 * Turns a QTextDocument into RTF. TRtfBuilder walks the blocks and writes each paragraph's
 * alignment and spacing, then each fragment's character properties (only where they differ from
 * the set last written) and its escaped text. Fonts and colours are gathered into lists as
 * fragments are met, so the body is built first and the font and colour tables are put in front of
 * it afterwards. Font 0 is the document's default family, and colour index 0 is kept for the
 * automatic colour.
 */
#include "viewers/RtfWriter.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The character properties RTF is written with.
struct TRtfCharProps {
  int Font = 0;
  // 24 half-points is 12 points.
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  int Fore = 0; // colour table index, 0 for the automatic colour
  int Back = 0;
  int Script = 0; // 1 superscript, -1 subscript
  // Defaulted equality lets WriteBlock skip rewriting the properties when a fragment's set matches
  // the one already written.
  bool operator==(const TRtfCharProps &) const = default;
};

// The first non-empty FontFamilies entry wins, then FontFamily, then the fallback's family;
// families ["Arial", "Helvetica"] give "Arial".
QString FamilyOf(const QTextCharFormat &format, const QFont &fallback) {
  const QVariant families = format.property(QTextFormat::FontFamilies);
  if (families.isValid()) {
    const QStringList list = families.toStringList();
    if (!list.isEmpty() && !list.first().isEmpty())
      return list.first();
  }
  const QString family = format.property(QTextFormat::FontFamily).toString();
  return family.isEmpty() ? fallback.family() : family;
}

// Text of a control word's argument or a font name: ASCII as it is, RTF's special
// characters escaped, anything else as \uN followed by the stand-in "?".
void AppendText(QByteArray &out, QStringView text) {
  for (const QChar ch : text) {
    const char16_t unit = ch.unicode();
    switch (unit) {
    case u'\\':
      out += "\\\\";
      continue;
    case u'{':
      out += "\\{";
      continue;
    case u'}':
      out += "\\}";
      continue;
    case u'\t':
      out += "\\tab ";
      continue;
    case 0x2028: // line separator
    case u'\n':
    case u'\r':
      out += "\\line ";
      continue;
    case 0x00A0:
      out += "\\~";
      continue;
    case 0x00AD:
      out += "\\-";
      continue;
    case 0x2011:
      out += "\\_";
      continue;
    case 0xFFFC: // an object (a picture) that is not written
      continue;
    default:
      break;
    }
    // Remaining control characters below 0x20 have no form here and are dropped.
    if (unit < 0x20)
      continue;
    if (unit < 0x80) {
      out += char(unit);
      continue;
    }
    out += "\\u";
    out += QByteArray::number(int(qint16(unit)));
    out += '?';
  }
}

class TRtfBuilder {
public:
  explicit TRtfBuilder(const QTextDocument &document) : FDocument(document) {
    // Listing the default family first makes it font 0, which the header's \deff0 names as the
    // default font.
    FFonts << document.defaultFont().family();
  }

  QByteArray Build() {
    // The tables come first in the output but are known only after the text.
    QByteArray body;
    for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next())
      WriteBlock(body, block);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < FFonts.size(); ++i) {
      out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
      QString name = FFonts[i];
      // A ';' ends a font-table entry, so it is taken out of names.
      name.remove(QLatin1Char(';'));
      AppendText(out, name);
      out += ";}";
    }
    // The empty entry before the first ';' is colour 0, the automatic colour, so FColors[0] is
    // \cf1.
    out += "}\n{\\colortbl;";
    for (const QRgb rgb : std::as_const(FColors))
      out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) +
             "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
  }

private:
  void WriteBlock(QByteArray &out, const QTextBlock &block) {
    // \pard resets paragraph properties, so each block starts from the defaults instead of
    // inheriting the previous block's.
    out += "\\pard";
    const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Checked in this order, so the first matching bit decides; leading, left and no alignment all
    // give \ql.
    if (align & Qt::AlignHCenter)
      out += "\\qc";
    else if (align & Qt::AlignJustify)
      out += "\\qj";
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
      out += "\\qr";
    else
      out += "\\ql";
    WriteSpacing(out, block.blockFormat());
    // The block's own character format is written first so that an empty paragraph still has
    // properties.
    TRtfCharProps current = PropsOf(block.charFormat());
    WriteProps(out, current);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid())
        continue;
      const TRtfCharProps props = PropsOf(fragment.charFormat());
      if (!(props == current)) {
        WriteProps(out, props);
        current = props;
      }
      AppendText(out, fragment.text());
    }
    out += "\\par\n";
  }

  // Indents and spacing, in twips (the document's lengths are pixels at 96 per inch).
  static void WriteSpacing(QByteArray &out, const QTextBlockFormat &format) {
    const auto length = [&out](const char *word, qreal pixels) {
      // 96 pixels and 1440 twips per inch give 15 twips per pixel: a 10-pixel left margin becomes
      // \li150. Lengths that round to zero are left out.
      const int twips = qRound(pixels * 15.0);
      if (twips != 0)
        out += word + QByteArray::number(twips);
    };
    length("\\li", format.leftMargin());
    length("\\ri", format.rightMargin());
    length("\\fi", format.textIndent());
    length("\\sb", format.topMargin());
    length("\\sa", format.bottomMargin());
    if (!format.hasProperty(QTextFormat::LineHeight))
      return;
    const qreal height = format.lineHeight();
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      // Proportional height is a percentage and \slmult1 counts 240ths of a line, hence 2.4 per
      // percent: 150% gives \sl360. 100% is single spacing and is not written.
      if (qRound(height * 2.4) != 240 && height > 0)
        out += "\\sl" + QByteArray::number(qRound(height * 2.4)) + "\\slmult1";
      break;
    case QTextBlockFormat::MinimumHeight:
      if (height > 0)
        out += "\\sl" + QByteArray::number(qRound(height * 15.0)) + "\\slmult0";
      break;
    case QTextBlockFormat::FixedHeight:
      if (height > 0)
        out += "\\sl-" + QByteArray::number(qRound(height * 15.0)) + "\\slmult0";
      break;
    default:
      break;
    }
  }

  void WriteProps(QByteArray &out, const TRtfCharProps &props) {
    // \plain clears character formatting first, so only the properties that are set need writing.
    out += "\\plain\\f" + QByteArray::number(props.Font) + "\\fs" + QByteArray::number(props.HalfPoints);
    if (props.Bold)
      out += "\\b";
    if (props.Italic)
      out += "\\i";
    if (props.Underline)
      out += "\\ul";
    if (props.Strike)
      out += "\\strike";
    if (props.Fore > 0)
      out += "\\cf" + QByteArray::number(props.Fore);
    if (props.Back > 0)
      out += "\\highlight" + QByteArray::number(props.Back);
    if (props.Script > 0)
      out += "\\super";
    else if (props.Script < 0)
      out += "\\sub";
    // The space ends the last control word so the text that follows is not read as part of it.
    out += ' ';
  }

  TRtfCharProps PropsOf(const QTextCharFormat &format) {
    TRtfCharProps props;
    const QFont base = FDocument.defaultFont();
    props.Font = IndexOf(FFonts, FamilyOf(format, base));
    qreal points = format.fontPointSize();
    if (points <= 0)
      points = base.pointSizeF();
    if (points <= 0)
      points = 12;
    // Half-points are kept within 1..3276; 10.5 points give \fs21.
    props.HalfPoints = qBound(1, qRound(points * 2), 3276);
    // Bold means a weight above Medium; without a weight property the default font's weight
    // decides, as it does for italic below.
    props.Bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() > QFont::Medium
                                                             : base.weight() > QFont::Medium;
    props.Italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : base.italic();
    props.Underline = format.fontUnderline();
    props.Strike = format.fontStrikeOut();
    // Only a set brush other than NoBrush gets a table entry; otherwise Fore stays 0 and no \cf is
    // written.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
      props.Fore = ColorIndex(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
      props.Back = ColorIndex(format.background().color());
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
      props.Script = 1;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
      props.Script = -1;
    return props;
  }

  // A name not yet listed is appended, so indexes follow the order of first use.
  static int IndexOf(QStringList &list, const QString &name) {
    int index = int(list.indexOf(name));
    if (index < 0) {
      index = int(list.size());
      list << name;
    }
    return index;
  }

  int ColorIndex(const QColor &color) {
    // Alpha is forced opaque so colours that differ only in alpha share one entry; the +1 skips
    // entry 0.
    const QRgb rgb = color.rgb() | 0xFF000000u;
    int index = int(FColors.indexOf(rgb));
    if (index < 0) {
      index = int(FColors.size());
      FColors << rgb;
    }
    return index + 1;
  }

  const QTextDocument &FDocument;
  QStringList FFonts;
  QList<QRgb> FColors;
};

} // namespace

// A fresh builder per call, so font and colour tables never carry over between documents.
QByteArray TRtfWriter::Write(const QTextDocument &document) { return TRtfBuilder(document).Build(); }
