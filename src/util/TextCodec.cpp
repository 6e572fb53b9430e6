/*
 * Converts between bytes and text for UTF-8, Windows-1252 and UTF-16 in both byte orders.
 * TTextDecoder decodes a stream in pieces: each Decode prepends what it held back, settles a
 * byte-order mark once, holds back a character cut at the end and decodes the rest, and Finish
 * flushes what remains. TextFileDecoder builds the decoder from an encoding declared in an XML
 * declaration or meta tag near the start, or else from whether the whole device is valid UTF-8,
 * and can have it rename that declaration to UTF-8. ReadTextValue reads a whole value into LF-only
 * text, with the form it came in and its first fault; EncodeTextValue writes text back in such a
 * form.
 */
#include "util/TextCodec.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace {
// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined keep
// their C1 code points, as Windows itself maps them.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One QChar per byte: bytes 0x80..0x9F take entry b - 0x80 of Cp1252High, and every other byte
// keeps its value as code point, so no byte fails.
QString FromWindows1252(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar *out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[i] = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
  }
  return text;
}

// The length of the UTF-8 sequence a lead byte starts; 1 for bytes that start none.
int Utf8SequenceLength(unsigned char lead) {
  // Continuation bytes, C0, C1 and F5..FF start no valid sequence and answer 1, like ASCII.
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 1;
}
} // namespace

// FNeed (continuation bytes still owed) and FLow..FHigh (the range of the next one) persist
// between calls, so a sequence cut between two Feed calls is still checked whole. FBad is never
// cleared; once it is set, calls do nothing.
void TUtf8Validator::Feed(QByteArrayView bytes) {
  for (qsizetype i = 0; i < bytes.size() && !FBad; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (FNeed > 0) {
      if (b < FLow || b > FHigh) {
        FBad = true;
        return;
      }
      // The narrowed range binds only the first continuation byte: in E0 A0 80 the A0 is checked
      // against A0..BF and the 80 against 80..BF.
      FLow = 0x80;
      FHigh = 0xBF;
      --FNeed;
      continue;
    }
    if (b < 0x80)
      continue;
    // C0 and C1 are excluded because their two-byte forms would encode code points below 0x80.
    if (b >= 0xC2 && b <= 0xDF) {
      FNeed = 1;
    } else if (b == 0xE0) {
      FNeed = 2;
      FLow = 0xA0; // no overlong forms
    } else if (b == 0xED) {
      FNeed = 2;
      FHigh = 0x9F; // no surrogates
    } else if (b >= 0xE1 && b <= 0xEF) {
      FNeed = 2;
    } else if (b == 0xF0) {
      FNeed = 3;
      FLow = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      FNeed = 3;
    } else if (b == 0xF4) {
      FNeed = 3;
      FHigh = 0x8F; // nothing above U+10FFFF
    } else {
      FBad = true;
    }
  }
}

bool IsValidUtf8(QByteArrayView bytes) {
  TUtf8Validator validator;
  validator.Feed(bytes);
  return validator.Valid();
}

// Keeps no state, because Decode has already moved any cut character aside. For UTF-16 each pair
// of bytes forms one unit in the chosen order (41 00 is 'A' in little-endian); surrogates are
// copied as they are, and an odd last byte becomes U+FFFD.
QString TTextDecoder::DecodeWhole(QByteArrayView bytes) const {
  switch (FEncoding) {
  case TTextEncoding::Utf8:
    return QString::fromUtf8(bytes);
  case TTextEncoding::Windows1252:
    return FromWindows1252(bytes);
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE: {
    const bool little = FEncoding == TTextEncoding::Utf16LE;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      out[i / 2] = QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b)));
    }
    if (bytes.size() % 2 != 0)
      text += QChar(QChar::ReplacementCharacter);
    return text;
  }
  }
  return QString();
}

// Counts the trailing bytes that begin an incomplete character, which Decode keeps for the next
// call; Windows-1252 never has any.
qsizetype TTextDecoder::OpenTail(QByteArrayView bytes) const {
  switch (FEncoding) {
  case TTextEncoding::Windows1252:
    return 0;
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE: {
    // An odd byte, and a high surrogate whose partner has not come yet.
    qsizetype tail = bytes.size() % 2;
    const qsizetype end = bytes.size() - tail;
    if (end >= 2) {
      // The byte that holds a unit's high half comes second in little-endian and first in
      // big-endian, and D8..DB there marks a high surrogate. So little-endian 3D D8 at the end
      // gives 2, or 3 with an odd byte after it.
      const auto hi =
          static_cast<unsigned char>(bytes[FEncoding == TTextEncoding::Utf16LE ? end - 1 : end - 2]);
      if (hi >= 0xD8 && hi <= 0xDB)
        tail += 2;
    }
    return tail;
  }
  case TTextEncoding::Utf8:
    // With the text ending E2 82, the lead E2 lies 2 back but needs 3 bytes, so 2 bytes are held;
    // a text ending E2 82 AC holds 0. Three continuation bytes in a row also hold 0, since no open
    // sequence has that many.
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((b & 0xC0) == 0x80)
        continue; // a continuation byte: the lead lies further back
      return Utf8SequenceLength(b) > back ? back : 0;
    }
    return 0;
  }
  return 0;
}

// Fed EF and then BB BF 3C, the first call holds EF and returns nothing; the second sees EF BB BF
// 3C, takes UTF-8 and returns '<'.
QString TTextDecoder::Decode(QByteArrayView bytes) {
  QByteArray data = FHeld + QByteArray(bytes.data(), bytes.size());
  FHeld.clear();
  if (!FStarted) {
    // A byte-order mark needs its first three bytes before it can be told apart.
    if (data.size() < 3 && (QByteArrayView("\xEF\xBB\xBF").startsWith(data) ||
                            (data.size() < 2 && (data.startsWith('\xFF') || data.startsWith('\xFE'))))) {
      FHeld = data;
      return QString();
    }
    FStarted = true;
    FMarked = true;
    if (data.startsWith("\xEF\xBB\xBF")) {
      FEncoding = TTextEncoding::Utf8;
      data.remove(0, 3);
    } else if (data.startsWith("\xFF\xFE")) {
      FEncoding = TTextEncoding::Utf16LE;
      data.remove(0, 2);
    } else if (data.startsWith("\xFE\xFF")) {
      FEncoding = TTextEncoding::Utf16BE;
      data.remove(0, 2);
    } else {
      FMarked = false;
    }
  }
  // The named decoder keeps a cut character itself.
  if (FNamed && !FMarked)
    return Rewrite(FNamed->decode(data), false);
  const qsizetype tail = OpenTail(data);
  FHeld = data.right(tail);
  data.chop(tail);
  return Rewrite(DecodeWhole(data), false);
}

// Tells Rewrite this is the last piece, so any text it gathered comes out; setting FStarted stops
// a later Decode from looking for a mark. Bytes still waiting for a mark are decoded by FEncoding:
// EF BB alone, read as UTF-8, gives one U+FFFD.
QString TTextDecoder::Finish() {
  FStarted = true;
  const QByteArray rest = FHeld;
  FHeld.clear();
  if (FNamed && !FMarked)
    return Rewrite(rest.isEmpty() ? QString() : FNamed->decode(rest), true);
  if (rest.isEmpty())
    return Rewrite(QString(), true);
  // Only what the end of the text left incomplete is still held here.
  if (FEncoding == TTextEncoding::Utf8)
    return Rewrite(QString(QChar::ReplacementCharacter), true);
  return Rewrite(DecodeWhole(rest), true);
}

// The name is compared trimmed and in lower case. UTF-8 names and the Latin-1, ASCII and
// Windows-1252 names use the built-in decoders, and any other name QStringDecoder accepts goes to
// FNamed. UTF-16 and UTF-32 names, and rejected names, leave FKnowsName false and FEncoding at
// otherwise.
TTextDecoder::TTextDecoder(const QString &encodingName, TTextEncoding otherwise) : FEncoding(otherwise) {
  const QString name = encodingName.trimmed().toLower();
  static const QStringList windows1252 = {
      QStringLiteral("iso-8859-1"), QStringLiteral("iso8859-1"), QStringLiteral("iso_8859-1"),
      QStringLiteral("latin1"),     QStringLiteral("latin-1"),   QStringLiteral("l1"),
      QStringLiteral("us-ascii"),   QStringLiteral("ascii"),     QStringLiteral("windows-1252"),
      QStringLiteral("cp1252"),     QStringLiteral("x-cp1252")};
  if (name == QLatin1String("utf-8") || name == QLatin1String("utf8")) {
    FEncoding = TTextEncoding::Utf8;
    FKnowsName = true;
  } else if (windows1252.contains(name)) {
    FEncoding = TTextEncoding::Windows1252;
    FKnowsName = true;
  } else if (!name.startsWith(QLatin1String("utf-16")) && !name.startsWith(QLatin1String("utf-32"))) {
    // Without a byte-order mark a declaration readable as ASCII is in no UTF-16.
    auto decoder = std::make_unique<QStringDecoder>(name.toLatin1().constData());
    if (decoder->isValid()) {
      FNamed = std::move(decoder);
      FKnowsName = true;
    }
  }
}

TTextDecoder::TTextDecoder(TTextEncoding withoutBom) : FEncoding(withoutBom) {}

TTextDecoder::~TTextDecoder() = default;

TTextDecoder::TTextDecoder(TTextDecoder &&) noexcept = default;

// Acts only after SetDeclareUtf8: decoded text then gathers in FHeldText, and callers get empty
// strings until kDeclarationScanBytes characters are in or last is set. It all comes out once with
// the declared name replaced, and later text passes straight through. In <?xml version="1.0"
// encoding="ISO-8859-1"?> the name starts at 30, and its 10 characters become UTF-8.
QString TTextDecoder::Rewrite(QString text, bool last) {
  if (!FDeclareUtf8 || FRewritten)
    return text;
  FHeldText += text;
  if (FHeldText.size() < kDeclarationScanBytes && !last)
    return QString();
  FRewritten = true;
  QString out = std::move(FHeldText);
  FHeldText.clear();
  const TDeclaredEncoding declared = FindDeclaredEncoding(QStringView(out));
  if (declared.Found() && !declared.IsUtf8())
    out.replace(declared.Offset, declared.Name.size(), QStringLiteral("UTF-8"));
  return out;
}

bool TDeclaredEncoding::IsUtf8() const {
  return Name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
         Name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
}

// Reads at most the first kDeclarationScanBytes characters, skipping one U+FEFF and blanks; if no
// '<' comes next, nothing is declared. Text starting with <?xml (matched case-sensitively) goes by
// its declaration; other text goes by the first meta tag that holds charset=, either as
// charset="..." or inside content="...; charset=...". Offset is the name's index in text.
TDeclaredEncoding FindDeclaredEncoding(QStringView text) {
  TDeclaredEncoding none;
  text = text.left(kDeclarationScanBytes);
  qsizetype start = 0;
  if (text.startsWith(QChar(0xFEFF)))
    start = 1;
  while (start < text.size() && text[start].isSpace())
    ++start;
  if (start >= text.size() || text[start] != u'<')
    return none;
  const QString scanned = text.toString();
  if (text.mid(start).startsWith(u"<?xml")) {
    // Only the declaration speaks for an XML text; without an encoding it is UTF-8.
    static const QRegularExpression encoding(
        QStringLiteral(R"(^<\?xml\s[^>]*?\bencoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._:-]*)\1)"));
    const QRegularExpressionMatch match = encoding.match(scanned, start, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
      return none;
    return TDeclaredEncoding{match.captured(2), match.capturedStart(2)};
  }
  static const QRegularExpression meta(QStringLiteral(R"(<meta\s[^>]*>)"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression charset(
      QStringLiteral(R"(\bcharset\s*=\s*["']?([A-Za-z][A-Za-z0-9._:-]*))"),
      QRegularExpression::CaseInsensitiveOption);
  for (QRegularExpressionMatchIterator tags = meta.globalMatch(scanned, start); tags.hasNext();) {
    const QRegularExpressionMatch tag = tags.next();
    const QRegularExpressionMatch name = charset.match(tag.captured(0));
    if (name.hasMatch())
      return TDeclaredEncoding{name.captured(1), tag.capturedStart(0) + name.capturedStart(1)};
  }
  return none;
}

// Offset counts bytes of head, mark included: with EF BB BF before the declaration above, the name
// is at 33. The patterns allow only ASCII in names, so reading the bytes as Latin-1 leaves names
// intact.
TDeclaredEncoding FindDeclaredEncoding(QByteArrayView head) {
  // The bytes as Latin-1 keep their offsets; a UTF-8 mark is skipped.
  const qsizetype mark = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  TDeclaredEncoding declared = FindDeclaredEncoding(QStringView(
      QString::fromLatin1(head.sliced(mark).first(qMin(head.size() - mark, kDeclarationScanBytes)))));
  if (declared.Found())
    declared.Offset += mark;
  return declared;
}

// Peeking leaves the device's position where it was. A sequential device is neither peeked at nor
// scanned and always gets UTF-8 without a declaration. *declared receives whatever was found, even
// a UTF-8 or unknown name.
TTextDecoder TextFileDecoder(QIODevice &device, TDeclaredEncoding *declared) {
  TDeclaredEncoding found;
  if (!device.isSequential())
    found = FindDeclaredEncoding(QByteArrayView(device.peek(kDeclarationScanBytes)));
  if (declared)
    *declared = found;
  // A text declared UTF-8 that is not valid UTF-8 keeps the fallback's reading.
  if (found.Found() && !found.IsUtf8()) {
    TTextDecoder named(found.Name, TTextEncoding::Utf8);
    if (named.KnowsName()) {
      named.SetDeclareUtf8(true);
      return named;
    }
    // An unknown name still has its declaration rewritten; the bytes are read as UTF-8 when valid
    // and as Windows-1252 otherwise.
    TTextDecoder fallback(TextEncodingWithoutBom(device));
    fallback.SetDeclareUtf8(true);
    return fallback;
  }
  return TTextDecoder(TextEncodingWithoutBom(device));
}

// Scans from the current position to the end in 64 KiB pieces, then seeks back, so the caller's
// position is kept. A sequential device cannot be rewound and counts as UTF-8 without being read;
// a read error ends the scan, and the bytes read so far decide.
TTextEncoding TextEncodingWithoutBom(QIODevice &device) {
  if (device.isSequential())
    return TTextEncoding::Utf8;
  const qint64 start = device.pos();
  TUtf8Validator validator;
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  // Once a byte is invalid the answer is known; the rest need not be read.
  while (!validator.Failed()) {
    const qint64 n = device.read(buffer.data(), buffer.size());
    if (n <= 0)
      break;
    validator.Feed(QByteArrayView(buffer.constData(), n));
  }
  device.seek(start);
  return validator.Valid() ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

// Validity of the whole buffer picks the fallback, but a mark still wins inside Decode: FF FE 41
// 00 is invalid UTF-8, yet it is read as UTF-16LE "A".
QString DecodeText(const QByteArray &bytes) {
  TTextDecoder decoder(IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252);
  QString text = decoder.Decode(bytes);
  text += decoder.Finish();
  return text;
}

QByteArray EncodeText(const QString &text) { return text.toUtf8(); }

namespace {
// Control bytes plain text holds: tab, line feed, vertical tab, form feed, carriage
// return and escape.
bool TextControl(char16_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1B;
}

// The bytes Windows-1252 leaves undefined.
bool Cp1252Undefined(unsigned char b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// The offset of the first byte that makes bytes invalid UTF-8; -1 when they are valid.
qint64 FirstInvalidUtf8(QByteArrayView bytes) {
  // Otherwise the bytes are fed one at a time, with the state carrying across feeds, until one
  // fails; if none does, the answer is bytes.size().
  if (IsValidUtf8(bytes))
    return -1;
  TUtf8Validator validator;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    validator.Feed(bytes.sliced(i, 1));
    if (validator.Failed())
      return i;
  }
  return validator.Valid() ? -1 : bytes.size();
}

// Whether bytes hold a complete UTF-8 sequence of two bytes or more.
bool HoldsUtf8Sequence(QByteArrayView bytes) {
  // Tells UTF-8 with a few bad bytes apart from Windows-1252: caf C3 A9 FF holds C3 A9 and answers
  // true, while caf E9 holds no sequence and answers false.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int length = Utf8SequenceLength(b);
    if (length > 1 && i + length <= bytes.size() && IsValidUtf8(bytes.sliced(i, length)))
      return true;
  }
  return false;
}

// UTF-16 code units: the offset of the first byte of a unit that is no character
// (a lone surrogate, an odd last byte); -1 when there is none.
qint64 FirstInvalidUtf16(QByteArrayView bytes, bool little) {
  // A high surrogate needs a low one in the next full unit, and the pair is then skipped as one:
  // little-endian 3D D8 41 00 answers 0. An odd last byte ends the loop one short of the size, so
  // 41 00 42 answers 2.
  const auto unit = [&](qsizetype i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return char16_t(little ? (b << 8 | a) : (a << 8 | b));
  };
  qsizetype i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t c = unit(i);
    if (QChar::isHighSurrogate(c)) {
      if (i + 3 >= bytes.size() || !QChar::isLowSurrogate(unit(i + 2)))
        return i;
      i += 2;
    } else if (QChar::isLowSurrogate(c)) {
      return i;
    }
  }
  return i < bytes.size() ? i : -1;
}

// A CR right before an LF counts as CRLF, not also as a lone CR. More than one kind of break gives
// Mixed (a CR LF b LF c), and no break gives None.
TLineBreak LineBreakOf(const QString &text) {
  bool lf = false, crlf = false, cr = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') {
        crlf = true;
        ++i;
      } else {
        cr = true;
      }
    } else if (text[i] == u'\n') {
      lf = true;
    }
  }
  const int kinds = int(lf) + int(crlf) + int(cr);
  if (kinds > 1)
    return TLineBreak::Mixed;
  return lf ? TLineBreak::Lf : crlf ? TLineBreak::CrLf : cr ? TLineBreak::Cr : TLineBreak::None;
}
} // namespace

// A UTF-8 mark, and a UTF-16 one unless utf8Only is set, fixes the encoding and is dropped. The
// fault lambda keeps only the first fault, so the order of the checks below decides which fault a
// caller sees.
TTextReading ReadTextValue(QByteArrayView bytes, bool utf8Only) {
  TTextReading reading;
  TTextForm &form = reading.Form;
  QByteArrayView body = bytes;
  const auto fault = [&reading](TTextFault kind, qint64 offset = -1) {
    if (reading.Fault == TTextFault::None) {
      reading.Fault = kind;
      reading.FaultOffset = offset;
    }
  };
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    form.Bom = true;
    body = bytes.sliced(3);
  } else if (!utf8Only && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
    form.Bom = true;
    form.Encoding = bytes.startsWith("\xFF\xFE") ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
    body = bytes.sliced(2);
  }
  const qint64 start = bytes.size() - body.size();
  if (form.Encoding == TTextEncoding::Utf8) {
    const qint64 invalid = FirstInvalidUtf8(body);
    // Without a mark, and with other encodings allowed, invalid UTF-8 becomes Windows-1252 in two
    // cases. One is a control byte other than the text ones, or a byte Windows-1252 leaves
    // undefined, which also faults Binary. The other is the absence of any valid multi-byte
    // sequence. Text with real sequences stays UTF-8 and faults Invalid at its first bad byte.
    if (invalid >= 0 && !form.Bom && !utf8Only) {
      // Not UTF-8: Windows-1252 text, binary data, or UTF-8 with bytes gone wrong.
      const bool binary = std::any_of(body.begin(), body.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && !TextControl(b)) || Cp1252Undefined(b);
      });
      if (binary || !HoldsUtf8Sequence(body))
        form.Encoding = TTextEncoding::Windows1252;
      if (binary)
        fault(TTextFault::Binary);
      else if (form.Encoding == TTextEncoding::Utf8)
        fault(TTextFault::Invalid, start + invalid);
    } else if (invalid >= 0) {
      fault(TTextFault::Invalid, start + invalid);
    }
  } else {
    const qint64 invalid = FirstInvalidUtf16(body, form.Encoding == TTextEncoding::Utf16LE);
    if (invalid >= 0)
      fault(TTextFault::Invalid, start + invalid);
  }
  switch (form.Encoding) {
  case TTextEncoding::Utf8:
    reading.Text = QString::fromUtf8(body);
    break;
  case TTextEncoding::Windows1252:
    reading.Text = FromWindows1252(body);
    break;
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE: {
    const bool little = form.Encoding == TTextEncoding::Utf16LE;
    reading.Text.reserve(body.size() / 2 + 1);
    for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
      const auto a = static_cast<unsigned char>(body[i]);
      const auto b = static_cast<unsigned char>(body[i + 1]);
      reading.Text += QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b)));
    }
    if (body.size() % 2 != 0)
      reading.Text += QChar(QChar::ReplacementCharacter);
    break;
  }
  }
  // NUL faults Nul. Any other control below 0x20 except the text ones faults Binary, but only when
  // no mark was seen and other encodings are allowed; Binary is raised first, so text with both
  // reports Binary.
  bool nul = false, control = false;
  for (const QChar c : std::as_const(reading.Text)) {
    if (c.unicode() == 0)
      nul = true;
    else if (c.unicode() < 0x20 && !TextControl(c.unicode()))
      control = true;
  }
  if (control && !utf8Only && !form.Bom)
    fault(TTextFault::Binary);
  if (nul)
    fault(TTextFault::Nul);
  form.LineBreak = LineBreakOf(reading.Text);
  if (form.LineBreak == TLineBreak::Mixed)
    fault(TTextFault::MixedBreaks);
  if (form.LineBreak != TLineBreak::None && form.LineBreak != TLineBreak::Lf) {
    // CRLF is replaced before lone CRs, or each CRLF would become two LFs. Mixed text is
    // normalized too and is later written back with LF.
    reading.Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    reading.Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  return reading;
}

// Reverses ReadTextValue's normalization: with CrLf, a LF b becomes a CR LF b, while Lf, None and
// Mixed leave the text unchanged.
QString WithLineBreaks(const QString &text, TLineBreak lineBreak) {
  switch (lineBreak) {
  case TLineBreak::CrLf:
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  case TLineBreak::Cr:
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char('\r'));
  default:
    return text;
  }
}

// UTF-8 and UTF-16 can write every QChar, so only Windows-1252 can refuse one. ASCII and
// U+00A0..U+00FF keep their value as the byte, and the 32 entries of Cp1252High map to 0x80..0x9F.
bool CanEncode(QChar c, TTextEncoding encoding) {
  if (encoding != TTextEncoding::Windows1252)
    return true;
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
    return true;
  for (const char16_t high : Cp1252High)
    if (high == u)
      return true;
  return false;
}

// Line breaks are applied before encoding, and a mark is written only when form.Bom is set. UTF-16
// writes each QChar as one unit, so surrogate pairs pass through. out is set only on success, so a
// false answer leaves it as it was.
bool EncodeTextValue(const QString &text, const TTextForm &form, QByteArray &out) {
  const QString lines = WithLineBreaks(text, form.LineBreak);
  QByteArray bytes;
  switch (form.Encoding) {
  case TTextEncoding::Utf8:
    bytes = (form.Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + lines.toUtf8();
    break;
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE: {
    const bool little = form.Encoding == TTextEncoding::Utf16LE;
    bytes.reserve((lines.size() + 1) * 2);
    const auto put = [&bytes, little](char16_t unit) {
      const char low = char(unit & 0xFF), high = char(unit >> 8);
      bytes += little ? low : high;
      bytes += little ? high : low;
    };
    if (form.Bom)
      put(0xFEFF);
    for (const QChar c : lines)
      put(c.unicode());
    break;
  }
  case TTextEncoding::Windows1252:
    bytes.reserve(lines.size());
    for (const QChar c : lines) {
      const char16_t u = c.unicode();
      if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        bytes += char(u);
        continue;
      }
      const auto *high = std::find(std::begin(Cp1252High), std::end(Cp1252High), u);
      // The first character Windows-1252 cannot hold stops the whole encoding; the table index
      // gives the byte, entry 0 being 0x80.
      if (high == std::end(Cp1252High))
        return false;
      bytes += char(0x80 + (high - std::begin(Cp1252High)));
    }
    break;
  }
  out = bytes;
  return true;
}
