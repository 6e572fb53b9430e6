/*
 * Tells what a value's beginning holds, so the field editor can pick a view, and names a binary
 * value's file type. ContentOf reads a bounded prefix through the field link and passes it to
 * ContentOfPrefix. ContentOfPrefix checks the PDF and RTF markers, then has DecodePrefixText turn
 * the bytes into text, and MarkupOrText looks at the first non-blank characters for XML, HTML or
 * JSON. The JSON check is a small state machine over ReadString, ReadNumber and ReadLiteral, and
 * each of these reports a token as complete, cut by the end of the prefix, or malformed. The whole
 * flag, true when the prefix is the entire value, decides whether a cut is accepted.
 */
#include "viewers/BlobTypeUtil.h"

#include "util/TextCodec.h"
#include "viewers/FieldLink.h"

#include <QJsonDocument>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <vector>

namespace {
// The first count characters of the value read as text; a character cut at the
// end of the prefix does not matter as only the first few are looked at.
QString Leading(const QByteArray &prefix, int count) { return QString::fromUtf8(prefix).left(count); }

// C0 controls other than tab, line feed, carriage return and form feed count as control, as do DEL
// and 0x80 to 0x9F; any of them makes DecodePrefixText reject the value as text.
bool IsControl(char16_t c) {
  if (c < 0x20)
    return c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f';
  return c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// Only the four whitespace characters JSON allows; other Unicode spaces make the text fail as
// JSON.
bool IsJsonSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// One token of a JSON text read from its position: complete, cut by the end of the
// text read, or not JSON.
enum class TToken { Done, Cut, Bad };

TToken ReadString(const QString &text, qsizetype &i) {
  const qsizetype n = text.size();
  ++i; // the opening quote
  while (i < n) {
    const char16_t c = text[i].unicode();
    if (c == u'"') {
      ++i;
      return TToken::Done;
    }
    if (c < 0x20)
      return TToken::Bad;
    if (c != u'\\') {
      ++i;
      continue;
    }
    if (++i >= n)
      return TToken::Cut;
    const char16_t escaped = text[i].unicode();
    ++i;
    if (escaped == u'u') {
      for (int k = 0; k < 4; ++k, ++i) {
        if (i >= n)
          return TToken::Cut;
        // A character outside ASCII is passed to isxdigit as 0, so it never counts as a hex digit
        // and isxdigit never sees a value out of its range.
        if (!isxdigit(text[i].unicode() < 0x80 ? int(text[i].unicode()) : 0))
          return TToken::Bad;
      }
    } else if (!QStringView(u"\"\\/bfnrt").contains(QChar(escaped))) {
      return TToken::Bad;
    }
  }
  return TToken::Cut;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Follows JSON's number grammar: an optional minus, then a single 0 or digits not starting with 0,
// then an optional fraction and an optional exponent, each needing a digit. For "-0.5e+3," i stops
// at the comma with Done. For "01" it returns Done after the 0 with i at 1, and the caller then
// rejects the 1, since it expects a comma or an end there.
TToken ReadNumber(const QString &text, qsizetype &i) {
  const qsizetype n = text.size();
  // Any number may go on with more digits, so reaching the end is a cut.
  const auto digits = [&](bool needOne) {
    const qsizetype start = i;
    while (i < n && IsDigit(text[i]))
      ++i;
    if (i >= n)
      return TToken::Cut;
    return needOne && i == start ? TToken::Bad : TToken::Done;
  };
  // A minus at the very end of the text is Cut, because digits may follow in the part not read.
  if (text[i] == u'-' && ++i >= n)
    return TToken::Cut;
  if (text[i] == u'0') {
    if (++i >= n)
      return TToken::Cut;
  } else if (const TToken whole = digits(true); whole != TToken::Done) {
    return whole;
  }
  if (text[i] == u'.') {
    ++i;
    if (const TToken fraction = digits(true); fraction != TToken::Done)
      return fraction;
  }
  if (text[i] == u'e' || text[i] == u'E') {
    if (++i >= n)
      return TToken::Cut;
    if ((text[i] == u'+' || text[i] == u'-') && ++i >= n)
      return TToken::Cut;
    if (const TToken exponent = digits(true); exponent != TToken::Done)
      return exponent;
  }
  return TToken::Done;
}

// Matches word character by character: text that ends partway, such as "tr", is Cut, and any
// differing character is Bad.
TToken ReadLiteral(const QString &text, qsizetype &i, QStringView word) {
  for (const QChar c : word) {
    if (i >= text.size())
      return TToken::Cut;
    if (text[i] != c)
      return TToken::Bad;
    ++i;
  }
  return TToken::Done;
}

// A case-insensitive match of word followed by the end, a blank, '>' or '/'. So "<html>" and
// "<HTML lang" match, but "<htmlx" does not.
bool StartsWithWord(QStringView text, QStringView word) {
  if (!text.startsWith(word, Qt::CaseInsensitive))
    return false;
  if (text.size() == word.size())
    return true;
  const QChar next = text[word.size()];
  return next.isSpace() || next == u'>' || next == u'/';
}

bool IsNameStart(QChar c) { return c.isLetter() || c == u'_' || c == u':'; }

// Skips blanks and comments; false when a comment is not closed within the text.
void SkipBlanksAndComments(QStringView &text) {
  for (;;) {
    while (!text.isEmpty() && text.front().isSpace())
      text = text.mid(1);
    if (!text.startsWith(u"<!--"))
      return;
    // An unclosed comment leaves text at its "<!--", which MarkupOrText then counts as XML.
    const qsizetype end = text.indexOf(u"-->", 4);
    if (end < 0)
      return;
    text = text.mid(end + 3);
  }
}

// Reads the bytes at at and at+1 as an unsigned little-endian number; the caller keeps at+1 inside
// the array.
quint16 LittleEndian16(const QByteArray &bytes, qsizetype at) {
  return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

// The Office Open XML type of a zip archive, from the names of the parts whose
// headers lie in its beginning; empty for any other archive.
QString OfficeOpenXmlType(const QByteArray &prefix) {
  static const struct {
    const char *Folder;
    const char *Type;
  } kinds[] = {
      {"word/", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xl/", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"ppt/", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
  };
  // Walks each zip local file header signature whose fixed 30-byte header fits in the prefix. The
  // file name's length sits at offset 26 and the name starts at offset 30; a name cut by the
  // prefix's end is matched as far as it goes. A first entry "word/document.xml" gives the
  // wordprocessing type. An archive whose headers in the prefix name none of the three folders
  // gives an empty string.
  for (qsizetype at = prefix.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= prefix.size();
       at = prefix.indexOf("PK\x03\x04", at + 4)) {
    const qsizetype length = LittleEndian16(prefix, at + 26);
    const QByteArray name = prefix.mid(at + 30, length);
    for (const auto &kind : kinds)
      if (name.startsWith(kind.Folder))
        return QString::fromLatin1(kind.Type);
  }
  return QString();
}

// A byte-order mark and leading whitespace are skipped, and blank text is plain Text. "<?xml"
// needs whitespace after it, so "<?xml-stylesheet" falls through to the later "<?" test and is
// still XML.
TValueContent MarkupOrText(const QString &decoded, bool whole) {
  QStringView text(decoded);
  if (text.startsWith(QChar(0xFEFF)))
    text = text.mid(1);
  while (!text.isEmpty() && text.front().isSpace())
    text = text.mid(1);
  if (text.isEmpty())
    return TValueContent::Text;
  if (text.startsWith(u"<?xml", Qt::CaseSensitive) && text.size() > 5 && text[5].isSpace())
    return TValueContent::Xml;
  if (text.front() == u'<') {
    // Comments before the root are skipped, so "<!-- note --><html>" is HTML. For "<!doctype
    // html>" the word after the nine characters of "<!doctype" must be html; "<!DOCTYPE note>" is
    // XML instead.
    SkipBlanksAndComments(text);
    if (StartsWithWord(text, u"<!doctype") && StartsWithWord(text.mid(9).trimmed(), u"html"))
      return TValueContent::Html;
    if (StartsWithWord(text, u"<html"))
      return TValueContent::Html;
    // A '<' followed by a letter, '_' or ':' starts an element, so "<a>" is XML, while "< 3" or
    // "<=" leave the value plain Text.
    if (text.startsWith(u"<!DOCTYPE") || text.startsWith(u"<?") || text.startsWith(u"<!--") ||
        (text.size() > 1 && IsNameStart(text[1])))
      return TValueContent::Xml;
    return TValueContent::Text;
  }
  // JSON needs an opening brace or bracket here, so a value such as 42 alone stays Text. The JSON
  // check gets the full decoded string, mark included, and skips the mark itself.
  if ((text.front() == u'{' || text.front() == u'[') && IsJsonBeginning(decoded, whole))
    return TValueContent::Json;
  return TValueContent::Text;
}
} // namespace

// Looks for "rtf" anywhere in the first ten characters, so "{\rtf1" matches, as does any text with
// those three letters that early.
bool IsRtfText(const QByteArray &prefix) { return Leading(prefix, 10).contains(QStringLiteral("rtf")); }

// Leading decodes the bytes as UTF-8, so the marker must lie in the first four characters; for
// "%PDF-1.7" those are exactly "%PDF".
bool IsPdfText(const QByteArray &prefix) { return Leading(prefix, 4).contains(QStringLiteral("%PDF")); }

bool IsRtf(const TFieldLink &field) {
  return !field.IsNull() && IsRtfText(field.Prefix(kContentPrefixBytes));
}

bool IsPdf(const TFieldLink &field) {
  return !field.IsNull() && IsPdfText(field.Prefix(kContentPrefixBytes));
}

// A UTF-8 mark is stripped before validation. A UTF-16 mark chooses the decoder, and the prefix
// goes to it unchanged.
bool DecodePrefixText(const QByteArray &prefix, bool whole, QString &text) {
  text.clear();
  TTextEncoding encoding = TTextEncoding::Utf8;
  QByteArrayView body(prefix);
  if (prefix.startsWith("\xEF\xBB\xBF")) {
    body = body.sliced(3);
  } else if (prefix.startsWith("\xFF\xFE")) {
    encoding = TTextEncoding::Utf16LE;
  } else if (prefix.startsWith("\xFE\xFF")) {
    encoding = TTextEncoding::Utf16BE;
  }
  if (encoding == TTextEncoding::Utf8) {
    TUtf8Validator validator;
    validator.Feed(body);
    // Invalid UTF-8, or a sequence cut at the end of a whole value, falls back to Windows-1252
    // only when no UTF-8 mark was seen; with the mark present the value is not text. For a cut
    // prefix only Failed counts, so an incomplete last character does not by itself send the value
    // to Windows-1252.
    if (validator.Failed() || (whole && !validator.Valid())) {
      // The platform's fallback: Windows-1252 text, only for a value without a
      // mark that says otherwise.
      if (body.size() != prefix.size())
        return false;
      encoding = TTextEncoding::Windows1252;
    }
  } else if (whole && prefix.size() % 2 != 0) {
    return false;
  }
  TTextDecoder decoder(encoding);
  text = decoder.Decode(encoding == TTextEncoding::Utf8 ? body : QByteArrayView(prefix));
  if (whole)
    text += decoder.Finish();
  // Rejects any control character and any surrogate that is not part of a pair. A high surrogate
  // in the last position passes here and is judged just below.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (IsControl(c.unicode()))
      return false;
    // A lone surrogate is no text; a high one cut at the end of the read is.
    if (c.isHighSurrogate() && i + 1 < text.size() && !text[i + 1].isLowSurrogate())
      return false;
    if (c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
      return false;
  }
  // Only for a UTF-16 decode of a whole value is a trailing high surrogate a broken pair; in a cut
  // read, its low half may follow in the part not read.
  if (encoding != TTextEncoding::Utf8 && encoding != TTextEncoding::Windows1252 && whole && !text.isEmpty() &&
      text.back().isHighSurrogate())
    return false;
  return true;
}

// For a whole value the complete text goes to QJsonDocument, whose parser alone decides. Otherwise
// a state machine tracks what may come next, with a stack of open brackets. For {"a":[1, it goes
// Value, KeyOrEnd, Colon, Value, ValueOrEnd, CommaOrEnd, Value, and then the text ends, which is
// accepted as a beginning.
bool IsJsonBeginning(const QString &text, bool whole) {
  enum TExpect { Value, ValueOrEnd, Key, KeyOrEnd, Colon, CommaOrEnd };
  const qsizetype n = text.size();
  qsizetype i = 0;
  if (i < n && text[i] == QChar(0xFEFF))
    ++i;
  while (i < n && IsJsonSpace(text[i]))
    ++i;
  // Only an object or an array counts, and this leading check runs for whole values too.
  if (i >= n || (text[i] != u'{' && text[i] != u'['))
    return false;
  if (whole) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QStringView(text).mid(i).toUtf8(), &error);
    return error.error == QJsonParseError::NoError && !document.isNull();
  }
  std::vector<QChar> open;
  TExpect expect = Value;
  for (;;) {
    while (i < n && IsJsonSpace(text[i]))
      ++i;
    if (i >= n)
      return whole ? open.empty() && expect == CommaOrEnd : true;
    const QChar c = text[i];
    // Once the outer bracket has closed, any further non-blank character is trailing content, as
    // in "{} x".
    if (open.empty() && expect == CommaOrEnd)
      return false; // something after the document
    TToken token = TToken::Done;
    switch (expect) {
    case Colon:
      if (c != u':')
        return false;
      ++i;
      expect = Value;
      continue;
    case CommaOrEnd:
      if (c == u',') {
        ++i;
        // After a comma an object expects a key and an array a value. A trailing comma such as
        // "[1,]" fails, because Value does not accept ']'.
        expect = open.back() == u'{' ? Key : Value;
        continue;
      }
      // A closing bracket must match the innermost open one, so "[1}" fails.
      if ((c == u'}' && open.back() == u'{') || (c == u']' && open.back() == u'[')) {
        ++i;
        open.pop_back();
        continue;
      }
      return false;
    case KeyOrEnd:
    case Key:
      // '}' is accepted in place of a key only straight after '{', so "{}" passes but {"a":1,}
      // does not.
      if (c == u'}' && expect == KeyOrEnd) {
        ++i;
        open.pop_back();
        expect = CommaOrEnd;
        continue;
      }
      if (c != u'"')
        return false;
      token = ReadString(text, i);
      expect = Colon;
      break;
    case Value:
    case ValueOrEnd:
      if (c == u']' && expect == ValueOrEnd) {
        ++i;
        open.pop_back();
        expect = CommaOrEnd;
        continue;
      }
      if (c == u'{' || c == u'[') {
        ++i;
        open.push_back(c);
        expect = c == u'{' ? KeyOrEnd : ValueOrEnd;
        continue;
      }
      if (c == u'"')
        token = ReadString(text, i);
      else if (c == u'-' || IsDigit(c))
        token = ReadNumber(text, i);
      else if (c == u't')
        token = ReadLiteral(text, i, u"true");
      else if (c == u'f')
        token = ReadLiteral(text, i, u"false");
      else if (c == u'n')
        token = ReadLiteral(text, i, u"null");
      else
        return false;
      expect = CommaOrEnd;
      break;
    }
    // A malformed token ends the check; a token cut by the end of the text is acceptable only for
    // a cut prefix.
    if (token == TToken::Bad)
      return false;
    if (token == TToken::Cut)
      return !whole;
  }
}

// An empty value is Other. The PDF and RTF markers are checked before any decoding, so such a
// value is never judged as plain text.
TValueContent ContentOfPrefix(const QByteArray &prefix, bool whole) {
  if (prefix.isEmpty())
    return TValueContent::Other;
  if (IsPdfText(prefix))
    return TValueContent::Pdf;
  if (IsRtfText(prefix))
    return TValueContent::Rtf;
  QString text;
  if (!DecodePrefixText(prefix, whole, text))
    return TValueContent::Other;
  return MarkupOrText(text, whole);
}

TValueContent ContentOf(const TFieldLink &field) {
  if (field.IsNull())
    return TValueContent::Other;
  // One byte past the sniff limit is asked for to learn whether the value is longer. A value of
  // exactly 16384 bytes comes back whole; one of 16385 is cut back to 16384 and judged as a
  // beginning.
  QByteArray prefix = field.Prefix(kContentSniffBytes + 1);
  const bool whole = prefix.size() <= kContentSniffBytes;
  if (!whole)
    prefix.truncate(qsizetype(kContentSniffBytes));
  return ContentOfPrefix(prefix, whole);
}

// An empty prefix, or one the MIME database can only call its default type, gives no note. Zip
// content becomes the Office Open XML type when the part names in the prefix show one. A PNG gives
// "<comment> (image/png)" with no hint, while a zip archive gets the Open With hint appended.
QString FileTypeNote(const QByteArray &prefix) {
  if (prefix.isEmpty())
    return QString();
  const QMimeDatabase database;
  QMimeType type = database.mimeTypeForData(prefix);
  if (type.inherits(QStringLiteral("application/zip")))
    if (const QString office = OfficeOpenXmlType(prefix); !office.isEmpty())
      type = database.mimeTypeForName(office);
  if (!type.isValid() || type.isDefault())
    return QString();
  const QString note = type.comment() + QStringLiteral(" (") + type.name() + QLatin1Char(')');
  // Text, pictures and PDF have views of their own.
  const bool ownView = type.inherits(QStringLiteral("text/plain")) ||
                       type.name().startsWith(QLatin1String("image/")) ||
                       type.inherits(QStringLiteral("application/pdf"));
  return ownView ? note : note + QStringLiteral(": use Open With to view it in another program");
}
