#include "viewers/RtfReader.h"

#include "viewers/CodePageDecoder.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

enum class TDestination {
  Text,       // shown
  Skip,       // read past
  FontTable,  // \fonttbl
  ColorTable, // \colortbl
};

struct TCharState {
  int Font = -1; // -1: the default font (\deff)
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  int Fore = 0;   // colour table index; 0 or an empty entry is the automatic colour
  int Back = 0;   // the same for the background
  int Script = 0; // 1 superscript, -1 subscript
  bool operator==(const TCharState &) const = default;
};

struct TGroupState {
  TCharState Char;
  Qt::Alignment Align = Qt::AlignLeft;
  int UnicodeSkip = 1; // \ucN: characters that stand in for each \uN
  TDestination Destination = TDestination::Text;
  // \* was read and no control word since: an unknown destination is skipped.
  bool Ignorable = false;
};

struct TFontEntry {
  QString Name;
  int CodePage = 0; // 0: the document's
};

enum class TWord {
  // destinations
  FontTable,
  ColorTable,
  SkipQuietly,
  Picture,
  Object,
  Drawing,
  HeaderFooter,
  Footnote,
  Comment,
  IndexEntry,
  Field,
  FieldResult,
  ListText,
  // document
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCodePage,
  DefaultFont,
  UnicodeSkip,
  Unicode,
  Binary,
  // font table
  CharSet,
  FontCodePage,
  // colour table
  Red,
  Green,
  Blue,
  // characters
  Plain,
  Font,
  FontSize,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  Strike,
  Fore,
  Back,
  Super,
  Sub,
  NoSuperSub,
  // paragraphs
  ParagraphDefaults,
  AlignLeft,
  AlignRight,
  AlignCenter,
  AlignJustify,
  Paragraph,
  Line,
  Tab,
  Cell,
  Row,
  TableRow,
  // a character (the entry's Char)
  Character,
};

struct TWordEntry {
  TWord Word;
  char16_t Char = 0;
};

const std::unordered_map<std::string_view, TWordEntry> &Words() {
  static const std::unordered_map<std::string_view, TWordEntry> words = [] {
    std::unordered_map<std::string_view, TWordEntry> map;
    const auto add = [&map](std::initializer_list<std::string_view> names, TWord word, char16_t ch = 0) {
      for (std::string_view name : names)
        map.emplace(name, TWordEntry{word, ch});
    };
    add({"fonttbl"}, TWord::FontTable);
    add({"colortbl"}, TWord::ColorTable);
    add({"stylesheet",
         "info",
         "listtable",
         "listoverridetable",
         "revtbl",
         "rsidtbl",
         "generator",
         "fldinst",
         "pn",
         "bkmkstart",
         "bkmkend",
         "themedata",
         "colorschememapping",
         "latentstyles",
         "datastore",
         "xmlnstbl",
         "filetbl",
         "pgdsctbl",
         "userprops",
         "docvar",
         "ftnsep",
         "ftnsepc",
         "aftnsep",
         "aftnsepc",
         "ftncn",
         "aftncn",
         "txe",
         "atnid",
         "atnauthor",
         "atndate",
         "atnref",
         "atrfstart",
         "atrfend",
         "fldtype",
         "falt",
         "panose",
         "fontemb",
         "fontfile",
         "mmathPr",
         "pgptbl",
         "defchp",
         "defpap",
         "wgrffmtfilter",
         "ud",
         "upr"},
        TWord::SkipQuietly);
    add({"pict", "shppict", "nonshppict"}, TWord::Picture);
    add({"object", "objdata"}, TWord::Object);
    add({"shp", "shpgrp", "shpinst", "do"}, TWord::Drawing);
    add({"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"},
        TWord::HeaderFooter);
    add({"footnote"}, TWord::Footnote);
    add({"annotation"}, TWord::Comment);
    add({"xe", "tc", "tcn"}, TWord::IndexEntry);
    add({"field"}, TWord::Field);
    add({"fldrslt"}, TWord::FieldResult);
    add({"listtext", "pntext"}, TWord::ListText);
    add({"ansi"}, TWord::Ansi);
    add({"mac"}, TWord::Mac);
    add({"pc"}, TWord::Pc);
    add({"pca"}, TWord::Pca);
    add({"ansicpg"}, TWord::AnsiCodePage);
    add({"deff"}, TWord::DefaultFont);
    add({"uc"}, TWord::UnicodeSkip);
    add({"u"}, TWord::Unicode);
    add({"bin"}, TWord::Binary);
    add({"fcharset"}, TWord::CharSet);
    add({"cpg"}, TWord::FontCodePage);
    add({"red"}, TWord::Red);
    add({"green"}, TWord::Green);
    add({"blue"}, TWord::Blue);
    add({"plain"}, TWord::Plain);
    add({"f"}, TWord::Font);
    add({"fs"}, TWord::FontSize);
    add({"b"}, TWord::Bold);
    add({"i"}, TWord::Italic);
    add({"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
         "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"},
        TWord::Underline);
    add({"ulnone"}, TWord::UnderlineNone);
    add({"strike", "striked"}, TWord::Strike);
    add({"cf"}, TWord::Fore);
    add({"cb", "highlight", "chcbpat"}, TWord::Back);
    add({"super"}, TWord::Super);
    add({"sub"}, TWord::Sub);
    add({"nosupersub"}, TWord::NoSuperSub);
    add({"pard"}, TWord::ParagraphDefaults);
    add({"ql"}, TWord::AlignLeft);
    add({"qr"}, TWord::AlignRight);
    add({"qc"}, TWord::AlignCenter);
    add({"qj", "qd"}, TWord::AlignJustify);
    add({"par", "page", "sect"}, TWord::Paragraph);
    add({"line"}, TWord::Line);
    add({"tab"}, TWord::Tab);
    add({"cell", "nestcell"}, TWord::Cell);
    add({"row", "nestrow"}, TWord::Row);
    add({"trowd", "intbl", "itap"}, TWord::TableRow);
    add({"emdash"}, TWord::Character, 0x2014);
    add({"endash"}, TWord::Character, 0x2013);
    add({"emspace"}, TWord::Character, 0x2003);
    add({"enspace"}, TWord::Character, 0x2002);
    add({"qmspace"}, TWord::Character, 0x2005);
    add({"bullet"}, TWord::Character, 0x2022);
    add({"lquote"}, TWord::Character, 0x2018);
    add({"rquote"}, TWord::Character, 0x2019);
    add({"ldblquote"}, TWord::Character, 0x201C);
    add({"rdblquote"}, TWord::Character, 0x201D);
    add({"zwj"}, TWord::Character, 0x200D);
    add({"zwnj"}, TWord::Character, 0x200C);
    add({"zwbo"}, TWord::Character, 0x200B);
    add({"ltrmark"}, TWord::Character, 0x200E);
    add({"rtlmark"}, TWord::Character, 0x200F);
    return map;
  }();
  return words;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Enough for any real table; bounds what hostile input can make the reader hold.
constexpr int kMaxTableEntries = 32768;
constexpr int kMaxHalfPoints = 3276;

} // namespace

// One reading: the group state stack, the tables read so far and the cursor that
// fills the document.
class TRtfParser {
public:
  TRtfParser(TRtfReader &reader, QByteArrayView rtf, QTextDocument &document)
      : FReader(reader), FData(rtf), FCursor(&document) {
    FStates.push_back(TGroupState());
  }

  void Run() {
    FCursor.beginEditBlock();
    const qsizetype size = FData.size();
    while (FPos < size) {
      if (FRootClosed) {
        CheckTail();
        break;
      }
      const char c = FData[FPos++];
      switch (c) {
      case '{':
        OpenGroup();
        break;
      case '}':
        CloseGroup();
        break;
      case '\\':
        ControlSequence();
        break;
      case '\r':
      case '\n':
        break;
      default:
        if (FSkipChars > 0)
          --FSkipChars;
        else
          TextByte(c);
        break;
      }
    }
    if (FStates.size() > 1 || FOverflow > 0)
      FReader.FUnbalanced = true;
    Finish();
    FCursor.endEditBlock();
  }

private:
  TGroupState &State() { return FStates.back(); }

  void NotKept(const QString &what) {
    if (!FReader.FNotKept.contains(what))
      FReader.FNotKept << what;
  }

  // ------------------------------------------------------------------ groups

  void OpenGroup() {
    FlushBytes();
    FSkipChars = 0;
    if (int(FStates.size()) > TRtfReader::kMaxDepth) {
      ++FOverflow;
      return;
    }
    TGroupState inner = State();
    inner.Ignorable = false;
    FStates.push_back(inner);
    FOpened = true;
  }

  void CloseGroup() {
    FlushBytes();
    FSkipChars = 0;
    if (FOverflow > 0) {
      --FOverflow;
      return;
    }
    if (FStates.size() <= 1) {
      FReader.FUnbalanced = true;
      return;
    }
    const TDestination closed = State().Destination;
    FStates.pop_back();
    // A font entry ends with its semicolon or, when that is missing, with its group.
    if (closed == TDestination::FontTable)
      CommitFont();
    if (FStates.size() == 1 && FOpened)
      FRootClosed = true;
  }

  // Whatever follows the document's closing brace: blanks and stray closing braces
  // are fine, anything else would be lost.
  void CheckTail() {
    for (; FPos < FData.size(); ++FPos) {
      const char c = FData[FPos];
      if (c == '}') {
        FReader.FUnbalanced = true;
        continue;
      }
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') {
        NotKept(QStringLiteral("data after the end of the document"));
        return;
      }
    }
  }

  // ------------------------------------------------------------------ control words

  void ControlSequence() {
    const qsizetype size = FData.size();
    if (FPos >= size)
      return;
    const char first = FData[FPos];
    if (!IsLetter(first)) {
      ++FPos;
      ControlSymbol(first);
      return;
    }
    const qsizetype start = FPos;
    while (FPos < size && IsLetter(FData[FPos]))
      ++FPos;
    const std::string_view word(FData.data() + start, size_t(qMin<qsizetype>(FPos - start, 32)));
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    if (FPos + 1 < size && FData[FPos] == '-' && IsDigit(FData[FPos + 1])) {
      negative = true;
      ++FPos;
    }
    while (FPos < size && IsDigit(FData[FPos])) {
      hasParam = true;
      if (value < 10000000000LL)
        value = value * 10 + (FData[FPos] - '0');
      ++FPos;
    }
    if (FPos < size && FData[FPos] == ' ')
      ++FPos;
    value = qBound<qint64>(-2147483647LL, negative ? -value : value, 2147483647LL);
    ControlWord(word, hasParam, int(value));
  }

  void ControlSymbol(char symbol) {
    if (symbol == '*') {
      State().Ignorable = true;
      return;
    }
    if (symbol == '\'') {
      const qsizetype size = FData.size();
      int byte = -1;
      if (FPos < size && HexValue(FData[FPos]) >= 0) {
        byte = HexValue(FData[FPos++]);
        if (FPos < size && HexValue(FData[FPos]) >= 0)
          byte = byte * 16 + HexValue(FData[FPos++]);
      }
      if (FSkipChars > 0) {
        --FSkipChars;
        return;
      }
      if (byte >= 0)
        TextByte(char(byte));
      return;
    }
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
      TextByte(symbol);
      break;
    case '~':
      AddChars(QString(QChar(0x00A0)));
      break;
    case '-':
      AddChars(QString(QChar(0x00AD)));
      break;
    case '_':
      AddChars(QString(QChar(0x2011)));
      break;
    case '\r':
    case '\n':
      Paragraph();
      break;
    default:
      break;
    }
  }

  void ControlWord(std::string_view name, bool hasParam, int param) {
    FlushBytes();
    const auto found = Words().find(name);
    TGroupState &state = State();
    if (state.Ignorable) {
      state.Ignorable = false;
      if (found == Words().end() || found->second.Word > TWord::ListText) {
        state.Destination = TDestination::Skip;
        return;
      }
    }
    if (found == Words().end())
      return;
    const TWord word = found->second.Word;
    // Binary data is skipped wherever it stands, so that its bytes are not read as RTF.
    if (word == TWord::Binary) {
      if (hasParam && param > 0)
        FPos += qMin<qsizetype>(param, FData.size() - FPos);
      return;
    }
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    if (state.Destination == TDestination::Skip)
      return;
    if (word <= TWord::ListText) {
      Destination(word);
      return;
    }
    const bool on = !hasParam || param != 0;
    TCharState &ch = state.Char;
    switch (word) {
    case TWord::Ansi:
      FCodePage = 1252;
      break;
    case TWord::Mac:
      FCodePage = 10000;
      break;
    case TWord::Pc:
      FCodePage = 437;
      break;
    case TWord::Pca:
      FCodePage = 850;
      break;
    case TWord::AnsiCodePage:
      if (hasParam && param > 0)
        FCodePage = param;
      break;
    case TWord::DefaultFont:
      if (hasParam)
        FDefaultFont = param;
      break;
    case TWord::UnicodeSkip:
      if (hasParam)
        state.UnicodeSkip = qBound(0, param, 16);
      break;
    case TWord::Unicode:
      if (hasParam) {
        const int unit = ((param % 65536) + 65536) % 65536;
        if (unit != 0)
          AddChars(QString(QChar(char16_t(unit))));
        FSkipChars = state.UnicodeSkip;
      }
      break;
    case TWord::CharSet:
      if (state.Destination == TDestination::FontTable && hasParam)
        FFontCodePage = CodePageOfCharset(param);
      break;
    case TWord::FontCodePage:
      if (state.Destination == TDestination::FontTable && hasParam && param > 0)
        FFontCodePage = param;
      break;
    case TWord::Red:
    case TWord::Green:
    case TWord::Blue:
      if (state.Destination == TDestination::ColorTable && hasParam) {
        const int component = qBound(0, param, 255);
        (word == TWord::Red ? FRed : word == TWord::Green ? FGreen : FBlue) = component;
        FColorGiven = true;
      }
      break;
    case TWord::Font:
      if (!hasParam)
        break;
      if (state.Destination == TDestination::FontTable) {
        CommitFont();
        FFontNumber = param;
        FFontCodePage = 0;
        FFontName.clear();
      } else {
        ch.Font = param;
      }
      break;
    case TWord::Plain:
      ch = TCharState();
      break;
    case TWord::FontSize:
      if (hasParam && param > 0)
        ch.HalfPoints = qMin(param, kMaxHalfPoints);
      break;
    case TWord::Bold:
      ch.Bold = on;
      break;
    case TWord::Italic:
      ch.Italic = on;
      break;
    case TWord::Underline:
      ch.Underline = on;
      break;
    case TWord::UnderlineNone:
      ch.Underline = false;
      break;
    case TWord::Strike:
      ch.Strike = on;
      break;
    case TWord::Fore:
      ch.Fore = hasParam ? param : 0;
      break;
    case TWord::Back:
      ch.Back = hasParam ? param : 0;
      break;
    case TWord::Super:
      ch.Script = on ? 1 : 0;
      break;
    case TWord::Sub:
      ch.Script = on ? -1 : 0;
      break;
    case TWord::NoSuperSub:
      ch.Script = 0;
      break;
    case TWord::ParagraphDefaults:
      state.Align = Qt::AlignLeft;
      break;
    case TWord::AlignLeft:
      state.Align = Qt::AlignLeft;
      break;
    case TWord::AlignRight:
      state.Align = Qt::AlignRight;
      break;
    case TWord::AlignCenter:
      state.Align = Qt::AlignHCenter;
      break;
    case TWord::AlignJustify:
      state.Align = Qt::AlignJustify;
      break;
    case TWord::Paragraph:
      Paragraph();
      break;
    case TWord::Line:
      AddChars(QString(QChar::LineSeparator));
      break;
    case TWord::Tab:
      AddChars(QStringLiteral("\t"));
      break;
    case TWord::Cell:
      NotKept(QStringLiteral("tables"));
      AddChars(QStringLiteral("\t"));
      break;
    case TWord::Row:
      NotKept(QStringLiteral("tables"));
      Paragraph();
      break;
    case TWord::TableRow:
      if (name != "itap" || (hasParam && param > 0))
        NotKept(QStringLiteral("tables"));
      break;
    case TWord::Character:
      AddChars(QString(QChar(found->second.Char)));
      break;
    default:
      break;
    }
  }

  void Destination(TWord word) {
    TGroupState &state = State();
    switch (word) {
    case TWord::FontTable:
      state.Destination = TDestination::FontTable;
      FFontName.clear();
      FFontNumber = -1;
      FFontCodePage = 0;
      break;
    case TWord::ColorTable:
      state.Destination = TDestination::ColorTable;
      FRed = FGreen = FBlue = 0;
      FColorGiven = false;
      break;
    case TWord::Picture:
      NotKept(QStringLiteral("pictures"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::Object:
      NotKept(QStringLiteral("objects"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::Drawing:
      NotKept(QStringLiteral("drawings"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::HeaderFooter:
      NotKept(QStringLiteral("headers and footers"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::Footnote:
      NotKept(QStringLiteral("footnotes"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::Comment:
      NotKept(QStringLiteral("comments"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::IndexEntry:
      NotKept(QStringLiteral("index entries"));
      state.Destination = TDestination::Skip;
      break;
    case TWord::Field:
      // The field's result (\fldrslt) is shown; the field itself is not kept.
      NotKept(QStringLiteral("fields"));
      break;
    case TWord::FieldResult:
    case TWord::ListText:
      state.Destination = TDestination::Text;
      break;
    default:
      state.Destination = TDestination::Skip;
      break;
    }
  }

  // ------------------------------------------------------------------ text

  int CodePageNow() {
    const TGroupState &state = State();
    int codePage = 0;
    if (state.Destination == TDestination::FontTable) {
      codePage = FFontCodePage;
    } else {
      const auto font = FFonts.constFind(state.Char.Font < 0 ? FDefaultFont : state.Char.Font);
      if (font != FFonts.constEnd())
        codePage = font->CodePage;
    }
    return codePage > 0 ? codePage : FCodePage;
  }

  void TextByte(char c) {
    const TDestination destination = State().Destination;
    if (destination == TDestination::Skip)
      return;
    if (destination == TDestination::ColorTable) {
      if (c == ';')
        CommitColor();
      return;
    }
    if (destination == TDestination::FontTable && c == ';') {
      FlushBytes();
      CommitFont();
      return;
    }
    const int codePage = CodePageNow();
    if (!FBytes.isEmpty() && codePage != FBytesCodePage)
      FlushBytes();
    FBytesCodePage = codePage;
    FBytes += c;
  }

  void FlushBytes() {
    if (FBytes.isEmpty())
      return;
    if (!FDecoder.Knows(FBytesCodePage)) {
      if (!FReader.FUnknownCodePages.contains(FBytesCodePage))
        FReader.FUnknownCodePages << FBytesCodePage;
      for (const char byte : std::as_const(FBytes))
        if (uchar(byte) >= 0x80) {
          NotKept(QStringLiteral("text in code page %1").arg(FBytesCodePage));
          break;
        }
    }
    const QString text = FDecoder.Decode(FBytes, FBytesCodePage);
    FBytes.clear();
    AddChars(text);
  }

  void AddChars(QString text) {
    if (!FBytes.isEmpty())
      FlushBytes();
    // Control characters are not text, and a few characters have a meaning of their
    // own in a text document (block and frame marks, the stand-in for objects).
    text.removeIf([](QChar ch) {
      const char16_t unit = ch.unicode();
      return (unit < 0x20 && unit != u'\t') || unit == 0x7F || unit == 0xFFFC || unit == 0xFDD0 ||
             unit == 0xFDD1 || unit == QChar::ParagraphSeparator;
    });
    if (text.isEmpty())
      return;
    const TGroupState &state = State();
    if (state.Destination == TDestination::FontTable) {
      FFontName += text;
      return;
    }
    if (state.Destination != TDestination::Text)
      return;
    if (FParagraphPending) {
      FlushRun();
      FCursor.insertBlock();
      FParagraphPending = false;
    }
    if (!FRun.isEmpty() && !(FRunState == state.Char))
      FlushRun();
    if (FRun.isEmpty())
      FRunState = state.Char;
    FRun += text;
  }

  void FlushRun() {
    if (FRun.isEmpty())
      return;
    FCursor.insertText(FRun, CharFormat(FRunState));
    FRun.clear();
  }

  void Paragraph() {
    FlushBytes();
    if (State().Destination != TDestination::Text)
      return;
    FlushRun();
    if (FParagraphPending)
      FCursor.insertBlock();
    EndParagraph();
    FParagraphPending = true;
  }

  // The paragraph's properties are those in force where it ends.
  void EndParagraph() {
    QTextBlockFormat block;
    block.setAlignment(State().Align);
    FCursor.setBlockFormat(block);
    FCursor.setBlockCharFormat(CharFormat(State().Char));
  }

  void Finish() {
    FlushBytes();
    FlushRun();
    if (!FParagraphPending)
      EndParagraph();
  }

  QColor ColorAt(int index) const { return index >= 0 && index < FColors.size() ? FColors[index] : QColor(); }

  QTextCharFormat CharFormat(const TCharState &ch) const {
    QTextCharFormat format;
    const auto font = FFonts.constFind(ch.Font < 0 ? FDefaultFont : ch.Font);
    if (font != FFonts.constEnd() && !font->Name.isEmpty())
      format.setFontFamilies({font->Name});
    format.setFontPointSize(ch.HalfPoints / 2.0);
    format.setFontWeight(ch.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(ch.Italic);
    format.setFontUnderline(ch.Underline);
    format.setFontStrikeOut(ch.Strike);
    const QColor fore = ColorAt(ch.Fore);
    if (fore.isValid())
      format.setForeground(fore);
    const QColor back = ColorAt(ch.Back);
    if (back.isValid())
      format.setBackground(back);
    if (ch.Script != 0)
      format.setVerticalAlignment(ch.Script > 0 ? QTextCharFormat::AlignSuperScript
                                                : QTextCharFormat::AlignSubScript);
    return format;
  }

  // ------------------------------------------------------------------ tables

  void CommitFont() {
    if (FFontNumber >= 0 && FFonts.size() < kMaxTableEntries) {
      QString name = FFontName.trimmed();
      if (name.endsWith(QLatin1Char(';')))
        name.chop(1);
      FFonts.insert(FFontNumber, TFontEntry{name, FFontCodePage});
    }
    FFontNumber = -1;
    FFontName.clear();
  }

  void CommitColor() {
    if (FColors.size() < kMaxTableEntries)
      FColors << (FColorGiven ? QColor(FRed, FGreen, FBlue) : QColor());
    FRed = FGreen = FBlue = 0;
    FColorGiven = false;
  }

  TRtfReader &FReader;
  QByteArrayView FData;
  qsizetype FPos = 0;
  QTextCursor FCursor;
  TCodePageDecoder FDecoder;

  std::vector<TGroupState> FStates;
  int FOverflow = 0; // groups opened beyond kMaxDepth
  bool FOpened = false;
  bool FRootClosed = false;
  int FSkipChars = 0; // characters still to skip after \uN

  int FCodePage = 1252;
  int FDefaultFont = 0;
  QHash<int, TFontEntry> FFonts;
  int FFontNumber = -1;
  int FFontCodePage = 0;
  QString FFontName;
  QList<QColor> FColors;
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorGiven = false;

  QByteArray FBytes; // 8-bit text not decoded yet
  int FBytesCodePage = 1252;
  QString FRun; // decoded text of one format not inserted yet
  TCharState FRunState;
  // A paragraph ended: the next text starts a new block.
  bool FParagraphPending = false;
};

void TRtfReader::Read(QByteArrayView rtf, QTextDocument &document) {
  FNotKept.clear();
  FUnknownCodePages.clear();
  FUnbalanced = false;
  // One edit without undo steps: far quicker for long texts, and a value just read
  // is nothing to undo.
  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  document.clear();
  {
    TRtfParser parser(*this, rtf, document);
    parser.Run();
  }
  document.setUndoRedoEnabled(undo);
}

bool LooksLikeRtf(QByteArrayView bytes) {
  qsizetype i = 0;
  if (bytes.startsWith("\xEF\xBB\xBF"))
    i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  return bytes.sliced(i).startsWith("{\\rtf");
}
