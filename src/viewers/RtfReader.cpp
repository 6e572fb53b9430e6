/*
 * Turns RTF bytes into a QTextDocument in one pass. TRtfParser keeps a stack of group states,
 * copied on each opening brace and dropped on each closing one, so formatting and the current
 * destination end with their group. Control words are looked up in Words() and either change that
 * state, fill the font and colour tables, or add text. 8-bit text is gathered per code page,
 * decoded by TCodePageDecoder and collected into runs of one character format, which a single
 * cursor inserts. Tables become QTextTables, and PNG or JPEG pictures become document resources.
 * Along the way the parser records in TRtfReader what a written copy would lose, unknown code
 * pages and unbalanced braces.
 */
#include "viewers/RtfReader.h"

#include "viewers/CodePageDecoder.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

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
  Picture,    // \pict: the picture's data
};

struct TCharState {
  int Font = -1; // -1: the default font (\deff)
  // Half points, as \fs gives them: 24 is 12 points.
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  int Fore = 0;   // colour table index; entry 0 or an empty entry is the automatic colour
  int Back = 0;   // the same for the background
  int Script = 0; // 1 superscript, -1 subscript
  bool operator==(const TCharState &) const = default;
};

// Paragraph properties; lengths in twips as RTF gives them.
struct TParaState {
  Qt::Alignment Align = Qt::AlignLeft;
  int Left = 0;
  int Right = 0;
  int First = 0;
  int Before = 0;
  int After = 0;
  int Line = 0; // \sl: 0 single, > 0 at least, < 0 exactly (twips), or 240ths of a line with LineMultiple
  bool LineMultiple = false;
  bool InTable = false;
};

struct TGroupState {
  TCharState Char;
  TParaState Para;
  int UnicodeSkip = 1; // \ucN: characters that stand in for each \uN
  TDestination Destination = TDestination::Text;
  // \* was read and no control word since: an unknown destination is skipped.
  bool Ignorable = false;
  // The group of a \pict: its closing brace ends the picture.
  bool PictureGroup = false;
};

// A picture being read.
struct TPicture {
  bool Shown = false; // PNG or JPEG, which the document can show
  QByteArray Data;
  int Nibble = -1;                   // a hex digit waiting for its partner
  int Width = 0, Height = 0;         // \picw, \pich
  int GoalWidth = 0, GoalHeight = 0; // \picwgoal, \pichgoal (twips)
  // Percentages, as \picscalex and \picscaley give them; 100 leaves the size as it is.
  int ScaleX = 100, ScaleY = 100;
};

// A cell of a table row's definition.
struct TCellDef {
  int Right = 0; // \cellx (twips from the left)
  int Shade = 0; // \clcbpat colour index
};

struct TFontEntry {
  QString Name;
  int CodePage = 0; // 0: the document's
};

// Order matters: every destination word stands before ListText. ControlWord tells destinations
// from other words by comparing against ListText, so a new destination must go in that first
// group.
enum class TWord {
  // destinations
  FontTable,
  ColorTable,
  SkipQuietly,
  SkipLost,
  Picture,
  ShapePicture,
  NonShapePicture,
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
  NestedCell,
  NestedRow,
  TableRow,
  TableCell,
  InTable,
  TableLevel,
  CellShade,
  RowShade,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  LineSpacing,
  LineMultiple,
  // pictures
  PictureFormat,
  OtherPictureFormat,
  PictureWidth,
  PictureHeight,
  PictureGoalWidth,
  PictureGoalHeight,
  PictureScaleX,
  PictureScaleY,
  // a character (the entry's Char)
  Character,
};

struct TWordEntry {
  TWord Word;
  char16_t Char = 0;
};

// Built once, on first use, from the lists below; the keys view string literals, which outlive the
// map. emplace keeps the first entry for a name that appears twice.
const std::unordered_map<std::string_view, TWordEntry> &Words() {
  static const std::unordered_map<std::string_view, TWordEntry> words = [] {
    std::unordered_map<std::string_view, TWordEntry> map;
    const auto add = [&map](std::initializer_list<std::string_view> names, TWord word, char16_t ch = 0) {
      for (std::string_view name : names)
        map.emplace(name, TWordEntry{word, ch});
    };
    add({"fonttbl"}, TWord::FontTable);
    add({"colortbl"}, TWord::ColorTable);
    // Read past: what they hold does not show and is not part of the document.
    add({"generator",    "rsidtbl",   "themedata", "colorschememapping",
         "latentstyles", "datastore", "xmlnstbl",  "wgrffmtfilter",
         "fldinst",      "fldtype",   "falt",      "panose",
         "fontemb",      "fontfile",  "mmathPr",   "atnid",
         "atnauthor",    "atndate",   "atnref",    "atrfstart",
         "atrfend",      "ftnsep",    "ftnsepc",   "aftnsep",
         "aftnsepc",     "ftncn",     "aftncn"},
        TWord::SkipQuietly);
    // Read past, but part of the document: a written copy would lose them.
    add({"stylesheet", "info", "listtable", "listoverridetable", "revtbl", "pn", "filetbl", "pgdsctbl",
         "userprops", "docvar", "txe", "pgptbl", "defchp", "defpap", "ud", "upr", "bkmkstart", "bkmkend"},
        TWord::SkipLost);
    add({"pict"}, TWord::Picture);
    add({"shppict"}, TWord::ShapePicture);
    add({"nonshppict"}, TWord::NonShapePicture);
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
    add({"cell"}, TWord::Cell);
    add({"row"}, TWord::Row);
    add({"nestcell"}, TWord::NestedCell);
    add({"nestrow"}, TWord::NestedRow);
    add({"trowd"}, TWord::TableRow);
    add({"cellx"}, TWord::TableCell);
    add({"intbl"}, TWord::InTable);
    add({"itap"}, TWord::TableLevel);
    add({"clcbpat"}, TWord::CellShade);
    add({"trcbpat"}, TWord::RowShade);
    add({"li", "lin"}, TWord::LeftIndent);
    add({"ri", "rin"}, TWord::RightIndent);
    add({"fi"}, TWord::FirstIndent);
    add({"sb"}, TWord::SpaceBefore);
    add({"sa"}, TWord::SpaceAfter);
    add({"sl"}, TWord::LineSpacing);
    add({"slmult"}, TWord::LineMultiple);
    add({"pngblip", "jpegblip"}, TWord::PictureFormat);
    add({"emfblip", "wmetafile", "dibitmap", "wbitmap", "macpict", "pmmetafile"}, TWord::OtherPictureFormat);
    add({"picw"}, TWord::PictureWidth);
    add({"pich"}, TWord::PictureHeight);
    add({"picwgoal"}, TWord::PictureGoalWidth);
    add({"pichgoal"}, TWord::PictureGoalHeight);
    add({"picscalex"}, TWord::PictureScaleX);
    add({"picscaley"}, TWord::PictureScaleY);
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

// Control words the reader does not use whose loss changes nothing a reader of the
// document sees: languages, font families and pitches, the fonts of other scripts,
// revision marks, view settings. Any other word the reader does not know is
// formatting a written copy would lose.
bool IsHarmless(std::string_view name) {
  static const QSet<QByteArray> words = [] {
    QSet<QByteArray> set;
    for (const char *word : {"rtf",         "deflang",      "deflangfe",
                             "adeflang",    "adeflangfe",   "lang",
                             "langfe",      "langnp",       "langfenp",
                             "alang",       "noproof",      "rtlch",
                             "ltrch",       "loch",         "hich",
                             "dbch",        "af",           "afs",
                             "ab",          "ai",           "ltrpar",
                             "ltrsect",     "ltrdoc",       "ltrrow",
                             "nowidctlpar", "widctlpar",    "fnil",
                             "froman",      "fswiss",       "fmodern",
                             "fscript",     "fdecor",       "ftech",
                             "fbidi",       "fprq",         "viewkind",
                             "viewscale",   "viewzk",       "viewbksp",
                             "nouicompat",  "uc",           "insrsid",
                             "charrsid",    "pararsid",     "sectrsid",
                             "styrsid",     "delrsid",      "tblrsid",
                             "rsid",        "rsidroot",     "hyphpar",
                             "ulc",         "aspalpha",     "aspnum",
                             "faauto",      "adjustright",  "wrapdefault",
                             "sectd",       "sbknone",      "cs",
                             "s",           "itap",         "sectunlocked",
                             "formshade",   "nolnhtadjtbl", "htmautsp",
                             "alntblind",   "lytprtmet",    "snaptogridincell",
                             "dntblnsbdb",  "noxlattoyen",  "expshrtn",
                             "noultrlspc",  "dntblnsbdb",   "nospaceforul",
                             "lnongrid",    "useltbaln",    "splytwnine",
                             "ftnlytwnine"})
      set.insert(QByteArray(word));
    return set;
  }();
  // fromRawData wraps the name's bytes for the lookup without copying them.
  return words.contains(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
}

// Words of table rows and borders: a table is not kept anyway.
bool IsTableWord(std::string_view name) {
  // Words starting with tr, cl, brdr or ts, and three exact names. ControlWord treats them as
  // harmless only after a table was seen, since the table itself is reported then.
  return name.starts_with("tr") || name.starts_with("cl") || name.starts_with("brdr") ||
         name.starts_with("ts") || name == "cell" || name == "row" || name == "nesttableprops";
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The value of a hexadecimal digit of either case, or -1 for any other character, which callers
// use to stop or to ignore it.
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
// Half-point cap: \fs values above it read as 3276, a 1638-point font.
constexpr int kMaxHalfPoints = 3276;
// RTF lengths are twips (1/1440 inch); the document's are pixels at 96 per inch.
constexpr double kTwipsPerPixel = 15.0;
// Lengths beyond these (a page is about 17,000 twips) are taken as these.
constexpr int kMaxTwips = 31680;
// A row keeps at most this many cells: further \cellx words are dropped, and further cell text
// shares the last cell.
constexpr int kMaxTableColumns = 63;

} // namespace

// One reading: the group state stack, the tables read so far and the cursor that
// fills the document.
class TRtfParser {
public:
  TRtfParser(TRtfReader &reader, QByteArrayView rtf, QTextDocument &document)
      : FReader(reader), FData(rtf), FCursor(&document) {
    // The base state sits below the document's own group and is never popped; a closing brace that
    // would pop it marks the input unbalanced.
    FStates.push_back(TGroupState());
  }

  void Run() {
    FCursor.beginEditBlock();
    const qsizetype size = FData.size();
    while (FPos < size) {
      // Once the document's outermost group has closed, the rest is only checked, never read as
      // RTF.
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
      // Bare line ends are not text in RTF; only \par, or a backslash before a line end, ends a
      // paragraph.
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
    // Groups left open at the end, or opened past the depth limit and never closed, mark the input
    // unbalanced.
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

  // Reported with its backslash, once per word, in the order first met.
  void Unwritten(std::string_view name) {
    const QString word = QLatin1Char('\\') + QString::fromLatin1(name.data(), qsizetype(name.size()));
    if (!FReader.FUnwritten.contains(word))
      FReader.FUnwritten << word;
  }

  // ------------------------------------------------------------------ groups

  void OpenGroup() {
    FlushBytes();
    FSkipChars = 0;
    // Groups past kMaxDepth are only counted, not pushed. Their words then change the deepest
    // pushed state, and the count makes their closing braces pop nothing.
    if (int(FStates.size()) > TRtfReader::kMaxDepth) {
      ++FOverflow;
      return;
    }
    // The inner group starts with the outer group's formatting and destination, but not with a
    // pending \*, and it is not itself the picture's group.
    TGroupState inner = State();
    inner.Ignorable = false;
    inner.PictureGroup = false;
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
    // Read before the pop, so the picture is inserted under the enclosing group's destination,
    // which must be text for the picture to show.
    const bool picture = State().PictureGroup;
    FStates.pop_back();
    if (picture)
      InsertPicture();
    // A font entry ends with its semicolon or, when that is missing, with its group.
    if (closed == TDestination::FontTable)
      CommitFont();
    // Back at the base state after the document's group closes: Run hands the rest to CheckTail.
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
      // Blanks and NUL bytes after the document are ignored; the first other byte records one loss
      // and ends the check.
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
    // A backslash before a non-letter is a control symbol of that one character.
    if (!IsLetter(first)) {
      ++FPos;
      ControlSymbol(first);
      return;
    }
    const qsizetype start = FPos;
    while (FPos < size && IsLetter(FData[FPos]))
      ++FPos;
    // The name is cut to 32 characters for lookup, so a longer word matches no entry and is
    // treated as unknown; FPos still moves past all its letters.
    const std::string_view word(FData.data() + start, size_t(qMin<qsizetype>(FPos - start, 32)));
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    // A minus counts only when a digit follows, so "\b-" reads as \b with no parameter, and the
    // minus is left as text.
    if (FPos + 1 < size && FData[FPos] == '-' && IsDigit(FData[FPos + 1])) {
      negative = true;
      ++FPos;
    }
    while (FPos < size && IsDigit(FData[FPos])) {
      hasParam = true;
      // Once the value reaches ten digits, further digits are read but no longer added, so the
      // value cannot overflow before it is clamped below.
      if (value < 10000000000LL)
        value = value * 10 + (FData[FPos] - '0');
      ++FPos;
    }
    // One space after a word is its delimiter and belongs to the word, not to the text.
    if (FPos < size && FData[FPos] == ' ')
      ++FPos;
    // Clamped to the int range: \fs99999999999 reads as 2147483647, which FontSize then caps at
    // 3276.
    value = qBound<qint64>(-2147483647LL, negative ? -value : value, 2147483647LL);
    ControlWord(word, hasParam, int(value));
  }

  void ControlSymbol(char symbol) {
    if (symbol == '*') {
      // Applies to the next control word in this group only; ControlWord clears it.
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
    // Escaped braces and backslashes are text bytes. ~, - and _ give a no-break space, a soft
    // hyphen and a no-break hyphen. A backslash before a line end ends a paragraph, and other
    // symbols are ignored.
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
    // After \*, a destination the reader knows is read as usual; anything else, known or not,
    // skips the whole group. It is reported as lost only when met in shown text, not listed as
    // harmless, and not a table word after a table was seen.
    if (state.Ignorable) {
      state.Ignorable = false;
      if (found == Words().end() || found->second.Word > TWord::ListText) {
        if (state.Destination == TDestination::Text && !IsHarmless(name) && !(FSawTable && IsTableWord(name)))
          Unwritten(name);
        state.Destination = TDestination::Skip;
        return;
      }
    }
    if (found == Words().end()) {
      if (state.Destination == TDestination::Text && FSkipChars == 0 && !IsHarmless(name) &&
          !(FSawTable && IsTableWord(name)))
        Unwritten(name);
      return;
    }
    const TWord word = found->second.Word;
    // Binary data is skipped wherever it stands, so that its bytes are not read as RTF;
    // a picture's is its data.
    if (word == TWord::Binary) {
      if (hasParam && param > 0) {
        const qsizetype length = qMin<qsizetype>(param, FData.size() - FPos);
        if (state.Destination == TDestination::Picture)
          FPicture.Data += FData.sliced(FPos, length).toByteArray();
        FPos += length;
      }
      return;
    }
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    // In a skipped group no word counts, destinations included, and inner groups inherit Skip, so
    // everything nested inside stays skipped.
    if (state.Destination == TDestination::Skip)
      return;
    if (word <= TWord::ListText) {
      if (word == TWord::SkipLost)
        Unwritten(name);
      Destination(word);
      return;
    }
    // A toggle with no parameter, or a nonzero one, turns on: \b and \b1 set bold, and \b0 clears
    // it.
    const bool on = !hasParam || param != 0;
    TCharState &ch = state.Char;
    TParaState &para = state.Para;
    // Inside a picture, only the picture's own words count; character and paragraph words there
    // are ignored.
    if (state.Destination == TDestination::Picture) {
      PictureWord(word, hasParam ? param : 0);
      return;
    }
    switch (word) {
    // The character-set words set the document's code page; a positive \ansicpg replaces it.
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
    // Bounded to 0..16 characters; the count holds for this group and the groups it opens.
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
      // \fcharset and \cpg set the code page of the font entry being read; outside the font table
      // they are ignored.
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
      // Components count only inside the colour table and are held until the entry's semicolon.
      // Any given component makes the entry a real colour, and missing components count as 0.
      if (state.Destination == TDestination::ColorTable && hasParam) {
        const int component = qBound(0, param, 255);
        (word == TWord::Red ? FRed : word == TWord::Green ? FGreen : FBlue) = component;
        FColorGiven = true;
      }
      break;
    case TWord::Font:
      if (!hasParam)
        break;
      // In the font table, \fN begins a new entry and commits the one before if its semicolon was
      // missing; elsewhere it selects the font for the text that follows.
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
      // \plain resets character formatting to the defaults, font included.
      ch = TCharState();
      break;
    case TWord::FontSize:
      // \fs0, a negative size or a missing size keeps the current one.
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
      // The writer knows one underline.
      if (on && name != "ul")
        Unwritten(name);
      break;
    case TWord::UnderlineNone:
      ch.Underline = false;
      break;
    case TWord::Strike:
      ch.Strike = on;
      if (on && name != "strike")
        Unwritten(name);
      break;
    case TWord::Fore:
      // \cf with no number, like \cf0, gives the automatic colour.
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
      para = TParaState();
      break;
    case TWord::AlignLeft:
      para.Align = Qt::AlignLeft;
      break;
    case TWord::AlignRight:
      para.Align = Qt::AlignRight;
      break;
    case TWord::AlignCenter:
      para.Align = Qt::AlignHCenter;
      break;
    case TWord::AlignJustify:
      para.Align = Qt::AlignJustify;
      if (name != "qj")
        Unwritten(name);
      break;
    case TWord::LeftIndent:
      // Lengths stay in twips here and turn into pixels when the paragraph ends.
      para.Left = Twips(param);
      break;
    case TWord::RightIndent:
      para.Right = Twips(param);
      break;
    case TWord::FirstIndent:
      para.First = Twips(param);
      break;
    case TWord::SpaceBefore:
      // Negative spacing before or after is taken as none.
      para.Before = qMax(0, Twips(param));
      break;
    case TWord::SpaceAfter:
      para.After = qMax(0, Twips(param));
      break;
    case TWord::LineSpacing:
      para.Line = Twips(param);
      break;
    case TWord::LineMultiple:
      para.LineMultiple = on;
      break;
    case TWord::Paragraph:
      // \page and \sect only end a paragraph; their breaks are reported as lost.
      if (name != "par")
        Unwritten(name);
      Paragraph();
      break;
    case TWord::Line:
      AddChars(QString(QChar::LineSeparator));
      break;
    case TWord::Tab:
      AddChars(QStringLiteral("\t"));
      break;
    case TWord::Cell:
      // Tables are both built here and reported, since the writer keeps only their text.
      NotKept(QStringLiteral("tables"));
      EndCell();
      break;
    case TWord::Row:
      NotKept(QStringLiteral("tables"));
      EndRow();
      break;
    case TWord::NestedCell:
      // Tables in tables are shown flat: their cells as tabs, their rows as lines.
      NotKept(QStringLiteral("tables"));
      AddChars(QStringLiteral("\t"));
      break;
    case TWord::NestedRow:
      NotKept(QStringLiteral("tables"));
      Paragraph();
      break;
    case TWord::TableRow:
      NotKept(QStringLiteral("tables"));
      // \trowd starts a new row definition: cell boundaries and shading are gathered again from
      // here.
      FSawTable = true;
      FRowDefs.clear();
      FCellShade = 0;
      FRowShade = 0;
      break;
    case TWord::TableCell:
      // Each \cellx closes one cell definition, taking the cell's own shading or else the row's;
      // the cell shading then resets for the next cell.
      if (FRowDefs.size() < kMaxTableColumns)
        FRowDefs.push_back(TCellDef{Twips(param), FCellShade > 0 ? FCellShade : FRowShade});
      FCellShade = 0;
      break;
    case TWord::CellShade:
      FCellShade = qMax(0, param);
      break;
    case TWord::RowShade:
      FRowShade = qMax(0, param);
      break;
    case TWord::InTable:
      NotKept(QStringLiteral("tables"));
      FSawTable = true;
      para.InTable = true;
      break;
    case TWord::TableLevel:
      // \itap0 leaves the table, and any positive level puts the paragraph in one. Nested levels
      // still fill the same table, with nested cells and rows flattened.
      para.InTable = hasParam && param > 0;
      if (para.InTable) {
        NotKept(QStringLiteral("tables"));
        FSawTable = true;
      }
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
      state.Destination = TDestination::Picture;
      state.PictureGroup = true;
      FPicture = TPicture();
      break;
    case TWord::ShapePicture:
      // Word's picture with its shape: the \pict inside is the one to show.
      break;
    case TWord::NonShapePicture:
      // The same picture again for readers without shapes.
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
      // A field result or list text is read as shown text, whatever non-skipped destination the
      // enclosing group had.
      state.Destination = TDestination::Text;
      break;
    default:
      // SkipQuietly, SkipLost and any other destination word drop their group's content.
      state.Destination = TDestination::Skip;
      break;
    }
  }

  // ------------------------------------------------------------------ text

  int CodePageNow() {
    const TGroupState &state = State();
    int codePage = 0;
    // Font-table text is a font name, decoded in the entry's own code page. Other text follows its
    // font's code page, with the default font standing in when none is set, and 0 anywhere falls
    // back to the document's code page.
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
    if (destination == TDestination::Picture) {
      PictureByte(c);
      return;
    }
    // In the colour table only semicolons matter: each closes one entry, so ";" alone adds the
    // automatic colour.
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
    // Bytes of one code page are decoded together, so a character written as several \'hh bytes
    // decodes as one; a change of code page decodes what came before first.
    if (!FBytes.isEmpty() && codePage != FBytesCodePage)
      FlushBytes();
    FBytesCodePage = codePage;
    FBytes += c;
  }

  void FlushBytes() {
    if (FBytes.isEmpty())
      return;
    // An unknown code page is recorded, and the text is reported as lost only if some byte is 0x80
    // or above; plain 7-bit text is not reported.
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

  // Takes text already decoded; pending bytes are decoded first, so the characters stay in order.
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
    // In the font table the characters build the entry's name; in skipped, colour or picture
    // destinations they are dropped.
    if (state.Destination == TDestination::FontTable) {
      FFontName += text;
      return;
    }
    if (state.Destination != TDestination::Text)
      return;
    EnsureCell(false);
    // A paragraph that has ended waits for text before its new block is made, so the document does
    // not end with an empty block after the last \par.
    if (FParagraphPending) {
      FlushRun();
      FCursor.insertBlock();
      FParagraphPending = false;
    }
    // Text in the same character state joins the current run; a change inserts the run so far with
    // its format.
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
    EnsureCell(false);
    FlushRun();
    // A second paragraph end with no text between makes the empty block now, so empty paragraphs
    // are kept: "a\par\par b" gives the blocks "a", "" and "b".
    if (FParagraphPending)
      FCursor.insertBlock();
    EndParagraph();
    FParagraphPending = true;
  }

  // The paragraph's properties are those in force where it ends.
  void EndParagraph() {
    const TParaState &para = State().Para;
    QTextBlockFormat block;
    // Twips become pixels by dividing by 15: \li1440 gives a 96-pixel margin. \sl360\slmult1 gives
    // 150 percent proportional height, \sl300 at least 20 pixels and \sl-300 exactly 20.
    block.setAlignment(para.Align);
    if (para.Left != 0)
      block.setLeftMargin(para.Left / kTwipsPerPixel);
    if (para.Right != 0)
      block.setRightMargin(para.Right / kTwipsPerPixel);
    if (para.First != 0)
      block.setTextIndent(para.First / kTwipsPerPixel);
    if (para.Before != 0)
      block.setTopMargin(para.Before / kTwipsPerPixel);
    if (para.After != 0)
      block.setBottomMargin(para.After / kTwipsPerPixel);
    if (para.Line > 0 && para.LineMultiple)
      block.setLineHeight(para.Line * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (para.Line > 0)
      block.setLineHeight(para.Line / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (para.Line < 0)
      block.setLineHeight(-para.Line / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    FCursor.setBlockFormat(block);
    // The block's character format follows the current character state, so an empty paragraph
    // keeps the size and font in force.
    FCursor.setBlockCharFormat(CharFormat(State().Char));
  }

  void Finish() {
    FlushBytes();
    FlushRun();
    // The cursor is moved out of the table, and the paragraph-end formatting below is not applied.
    if (FTable) {
      // A table that was not closed by a paragraph after it.
      FCursor.movePosition(QTextCursor::End);
      FTable = nullptr;
      return;
    }
    // The last paragraph takes its properties even without a closing \par.
    if (!FParagraphPending)
      EndParagraph();
  }

  // Every twip length is clamped to plus or minus 31680 before use.
  static int Twips(int value) { return qBound(-kMaxTwips, value, kMaxTwips); }

  // Entry 0 of the colour table is the automatic colour, whatever it holds.
  QColor ColorAt(int index) const { return index > 0 && index < FColors.size() ? FColors[index] : QColor(); }

  // ------------------------------------------------------------------ tables

  // Text (or a paragraph end, a picture) comes: into the table's next cell when the
  // paragraph is in a table, after the table when it no longer is.
  void EnsureCell(bool inTable) {
    // EndCell passes true, which opens a table even without \intbl. Otherwise the paragraph's
    // InTable flag decides, and text outside a table ends any open one.
    if (!inTable && !State().Para.InTable) {
      if (FTable)
        EndTable();
      return;
    }
    if (!FTable) {
      FlushRun();
      StartTable();
    } else if (FRowClosed) {
      // After \row, the next text appends a row, widening the table when the new row defines more
      // cells.
      FlushRun();
      FTable->appendRows(1);
      ++FTableRow;
      FTableColumn = 0;
      FRowClosed = false;
      FCellPending = false;
      if (int(FRowDefs.size()) > FTable->columns())
        FTable->appendColumns(int(FRowDefs.size()) - FTable->columns());
      EnterCell();
    } else if (FCellPending) {
      // After \cell, the next text moves to the next column, adding one when the row has more
      // cells than the table.
      FlushRun();
      FCellPending = false;
      ++FTableColumn;
      if (FTableColumn >= FTable->columns()) {
        if (FTableColumn >= kMaxTableColumns) {
          // More cells than any table has: the rest share the last one.
          FTableColumn = FTable->columns() - 1;
          return;
        }
        FTable->appendColumns(1);
      }
      EnterCell();
    }
  }

  void StartTable() {
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(160, 160, 160));
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    QList<QTextLength> widths;
    int left = 0;
    for (const TCellDef &cell : FRowDefs) {
      // Widths are the differences between successive \cellx boundaries: \cellx2000\cellx5000
      // gives 133.3 and 200 pixels. A boundary not past the one before gives one twip.
      widths << QTextLength(QTextLength::FixedLength, qMax(1, cell.Right - left) / kTwipsPerPixel);
      left = cell.Right;
    }
    if (!widths.isEmpty())
      format.setColumnWidthConstraints(widths);
    // The paragraph before has ended: the table follows its block.
    FParagraphPending = false;
    // A row with no \cellx gets one column; more columns are added as its cells come.
    FTable = FCursor.insertTable(1, qMax(1, int(FRowDefs.size())), format);
    FTableRow = 0;
    FTableColumn = 0;
    FRowClosed = false;
    FCellPending = false;
    EnterCell();
  }

  QColor CellShade(int column) const {
    return column < int(FRowDefs.size()) ? ColorAt(FRowDefs[size_t(column)].Shade) : QColor();
  }

  // The cursor to the start of the current cell.
  void EnterCell() {
    FCursor.setPosition(FTable->cellAt(FTableRow, FTableColumn).firstPosition());
    const QColor shade = CellShade(FTableColumn);
    // A dark shading (lightness below 128) makes CharFormat show automatic-colour text in white.
    FCellDark = shade.isValid() && shade.lightness() < 128;
    FParagraphPending = false;
  }

  // The row's cells take their shading when the row is complete: a cell's format is
  // its first paragraph's character format, which each paragraph end sets.
  void ShadeRow() {
    // The table may have more columns than this row's definitions; columns without a definition
    // stay unshaded.
    for (int column = 0; column < FTable->columns(); ++column) {
      const QColor shade = CellShade(column);
      if (!shade.isValid())
        continue;
      QTextTableCell cell = FTable->cellAt(FTableRow, column);
      QTextTableCellFormat format = cell.format().toTableCellFormat();
      format.setBackground(shade);
      cell.setFormat(format);
    }
  }

  void EndCell() {
    FlushBytes();
    if (State().Destination != TDestination::Text)
      return;
    // EnsureCell runs first, so a cell without text still takes its place in the table.
    EnsureCell(true);
    FlushRun();
    // A paragraph mark before \cell already ended the cell's last paragraph.
    if (!FParagraphPending)
      EndParagraph();
    FParagraphPending = false;
    FCellPending = true;
  }

  void EndRow() {
    FlushBytes();
    if (State().Destination != TDestination::Text || !FTable)
      return;
    FlushRun();
    // A second \row with no cell text between shades nothing again.
    if (!FRowClosed)
      ShadeRow();
    FRowClosed = true;
    FCellPending = false;
    FParagraphPending = false;
  }

  void EndTable() {
    FlushRun();
    // The cursor leaves the table for the document's end, where the following text goes.
    FCursor.movePosition(QTextCursor::End);
    FTable = nullptr;
    FRowClosed = false;
    FCellPending = false;
    FCellDark = false;
    FParagraphPending = false;
  }

  // ------------------------------------------------------------------ pictures

  void PictureWord(TWord word, int param) {
    switch (word) {
    case TWord::PictureFormat:
      FPicture.Shown = true;
      break;
    case TWord::OtherPictureFormat:
      FPicture.Shown = false;
      break;
    case TWord::PictureWidth:
      FPicture.Width = qBound(0, param, kMaxTwips);
      break;
    case TWord::PictureHeight:
      FPicture.Height = qBound(0, param, kMaxTwips);
      break;
    case TWord::PictureGoalWidth:
      FPicture.GoalWidth = qBound(0, param, kMaxTwips);
      break;
    case TWord::PictureGoalHeight:
      FPicture.GoalHeight = qBound(0, param, kMaxTwips);
      break;
    case TWord::PictureScaleX:
      FPicture.ScaleX = qBound(1, param, 1000);
      break;
    case TWord::PictureScaleY:
      FPicture.ScaleY = qBound(1, param, 1000);
      break;
    default:
      break;
    }
  }

  void PictureByte(char c) {
    // Hex digits pair into bytes. Blanks and any other characters between them are skipped, and a
    // last unpaired digit is dropped.
    const int value = HexValue(c);
    if (value < 0)
      return;
    if (FPicture.Nibble < 0) {
      FPicture.Nibble = value;
      return;
    }
    FPicture.Data += char(FPicture.Nibble * 16 + value);
    FPicture.Nibble = -1;
  }

  // A PNG or JPEG picture whose group just closed: a resource of the document,
  // shown at the size the RTF gives it.
  void InsertPicture() {
    TPicture picture = std::move(FPicture);
    FPicture = TPicture();
    // Only PNG or JPEG data that decodes is shown, and only when the picture stands in shown text;
    // every picture was already reported when its group opened.
    if (!picture.Shown || picture.Data.isEmpty() || State().Destination != TDestination::Text)
      return;
    QImage image;
    if (!image.loadFromData(picture.Data) || image.isNull())
      return;
    EnsureCell(false);
    FlushRun();
    if (FParagraphPending) {
      FCursor.insertBlock();
      FParagraphPending = false;
    }
    // Goal sizes in twips win over the image's pixels, then the percentages apply:
    // \picwgoal2880\picscalex50 gives 192, then 96 pixels.
    double width = picture.GoalWidth > 0 ? picture.GoalWidth / kTwipsPerPixel : image.width();
    double height = picture.GoalHeight > 0 ? picture.GoalHeight / kTwipsPerPixel : image.height();
    width *= picture.ScaleX / 100.0;
    height *= picture.ScaleY / 100.0;
    // Numbered within this reading, so each picture has its own resource name in the document.
    const QString name = QStringLiteral("rtf-picture:%1").arg(++FPictureCount);
    FCursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(qMax(1.0, width));
    format.setHeight(qMax(1.0, height));
    FCursor.insertImage(format);
  }

  QTextCharFormat CharFormat(const TCharState &ch) const {
    QTextCharFormat format;
    // A negative font number means the \deff font; a font not in the table, or one with no name,
    // leaves the family unset.
    const auto font = FFonts.constFind(ch.Font < 0 ? FDefaultFont : ch.Font);
    if (font != FFonts.constEnd() && !font->Name.isEmpty())
      format.setFontFamilies({font->Name});
    // Half points halve into points: \fs24 gives 12.
    format.setFontPointSize(ch.HalfPoints / 2.0);
    format.setFontWeight(ch.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(ch.Italic);
    format.setFontUnderline(ch.Underline);
    format.setFontStrikeOut(ch.Strike);
    const QColor fore = ColorAt(ch.Fore);
    if (fore.isValid())
      format.setForeground(fore);
    else if (FCellDark)
      // The automatic colour on a dark cell is light, as in word processors.
      format.setForeground(QColor(Qt::white));
    const QColor back = ColorAt(ch.Back);
    if (back.isValid())
      format.setBackground(back);
    if (ch.Script != 0)
      format.setVerticalAlignment(ch.Script > 0 ? QTextCharFormat::AlignSuperScript
                                                : QTextCharFormat::AlignSubScript);
    return format;
  }

  // ------------------------------------------------------------------ font and colour tables

  void CommitFont() {
    // Entries past kMaxTableEntries are dropped. A font number seen twice keeps the later entry,
    // since insert replaces the earlier one.
    if (FFontNumber >= 0 && FFonts.size() < kMaxTableEntries) {
      QString name = FFontName.trimmed();
      if (name.endsWith(QLatin1Char(';')))
        name.chop(1);
      FFonts.insert(FFontNumber, TFontEntry{name, FFontCodePage});
    }
    // Reset, so the closing brace of an entry already committed by its semicolon commits nothing
    // again.
    FFontNumber = -1;
    FFontName.clear();
  }

  void CommitColor() {
    // An empty entry adds an invalid colour, which ColorAt, and so the formats, treat as
    // automatic.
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

  TPicture FPicture;
  int FPictureCount = 0;

  bool FSawTable = false;
  std::vector<TCellDef> FRowDefs; // the current row's, from \trowd on
  int FCellShade = 0;             // for the next \cellx
  int FRowShade = 0;
  QTextTable *FTable = nullptr;
  int FTableRow = 0;
  int FTableColumn = 0;
  bool FRowClosed = false;   // \row: the next cell text starts a new row
  bool FCellPending = false; // \cell: the next cell text goes to the next cell
  bool FCellDark = false;    // the current cell's shading is dark
};

void TRtfReader::Read(QByteArrayView rtf, QTextDocument &document) {
  // Each reading starts with empty reports, so they describe only this input.
  FNotKept.clear();
  FUnwritten.clear();
  FUnknownCodePages.clear();
  FUnbalanced = false;
  // One edit without undo steps: far quicker for long texts, and a value just read
  // is nothing to undo.
  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  // The document is emptied first: the reading replaces its content.
  document.clear();
  {
    TRtfParser parser(*this, rtf, document);
    parser.Run();
  }
  // The parser has gone out of scope, so its lists are complete. At most six words are named: nine
  // words give the first six, then "and 3 more".
  if (!FUnwritten.isEmpty()) {
    constexpr qsizetype kNamed = 6;
    QString words = FUnwritten.mid(0, kNamed).join(QStringLiteral(", "));
    if (FUnwritten.size() > kNamed)
      words += QStringLiteral(" and %1 more").arg(FUnwritten.size() - kNamed);
    FNotKept << QStringLiteral("formatting it cannot write back (%1)").arg(words);
  }
  // Undo is set back as it was, whatever the reading found.
  document.setUndoRedoEnabled(undo);
}

bool LooksLikeRtf(QByteArrayView bytes) {
  qsizetype i = 0;
  // Skips a three-byte prefix and any leading blanks, then requires "{\rtf" next; nothing else in
  // the data is checked.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  return bytes.sliced(i).startsWith("{\\rtf");
}
