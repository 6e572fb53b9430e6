/*
 * Holds an INI file as its raw lines, so edits keep comments, blank lines and order. Bytes are
 * decoded on load and encoded again on save with the original line-break style. Every read or
 * write first scans for a section's line range, then for a key inside that range. Section and key
 * names match without regard to case after trimming. Changes touch only the in-memory lines until
 * ToBytes is called.
 */
#include "settings/IniDocument.h"

#include "util/TextCodec.h"

#include <QRegularExpression>

namespace {
// Both names are trimmed, so " Port " matches "port".
bool SameName(const QString &a, const QString &b) {
  return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString Unquote(const QString &value) {
  // A value wrapped in the same quote mark at both ends loses both marks. A lone or mismatched
  // quote is kept as written.
  if (value.size() >= 2) {
    QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
      return value.mid(1, value.size() - 2);
  }
  return value;
}
} // namespace

void TIniDocument::SetBytes(const QByteArray &bytes) {
  // A single CRLF anywhere in the file makes every saved line end with CRLF.
  FCrLf = bytes.contains("\r\n");
  QString text = DecodeText(bytes);
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  // Mixed line breaks split alike. The empty piece after a final break is dropped, so ToBytes does
  // not add a blank line.
  FLines = text.split(breaks);
  if (!FLines.isEmpty() && FLines.back().isEmpty())
    FLines.removeLast();
}

QByteArray TIniDocument::ToBytes() const {
  const QString br = FCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QString text;
  for (const QString &line : FLines)
    text += line + br;
  return EncodeText(text);
}

bool TIniDocument::ParseSection(const QString &line, QString &name) {
  // A header without ']' still counts, taking the rest of the line as its name. "[a]b" gives the
  // name "a".
  QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('[')))
    return false;
  qsizetype close = t.indexOf(QLatin1Char(']'));
  name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
  return true;
}

bool TIniDocument::ParseKey(const QString &line, QString &name, QString &value) {
  QString t = line.trimmed();
  // Only a leading ';' marks a comment line.
  if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
    return false;
  // The first '=' splits the line, so "a=b=c" gives name "a" and value "b=c".
  qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq < 0)
    return false;
  name = t.left(eq).trimmed();
  value = Unquote(t.mid(eq + 1).trimmed());
  // A line such as "=x" has an empty name and is not a key.
  return !name.isEmpty();
}

// The range runs from the header to the next header, or to the end of the lines. With duplicate
// sections only the first counts, because the scan stops at the next header after it.
TIniDocument::TRange TIniDocument::FindSection(const QString &section) const {
  TRange r;
  QString name;
  for (int i = 0; i < FLines.size(); ++i) {
    if (!ParseSection(FLines[i], name))
      continue;
    if (r.header >= 0) {
      r.end = i;
      return r;
    }
    if (SameName(name, section))
      r.header = i;
  }
  if (r.header >= 0)
    r.end = static_cast<int>(FLines.size());
  return r;
}

int TIniDocument::FindKey(const TRange &range, const QString &key) const {
  if (range.header < 0)
    return -1;
  QString name, value;
  // The search starts after the header; of duplicate keys, the first one wins.
  for (int i = range.header + 1; i < range.end; ++i)
    if (ParseKey(FLines[i], name, value) && SameName(name, key))
      return i;
  return -1;
}

bool TIniDocument::ReadValue(const QString &section, const QString &key, QString &value) const {
  int line = FindKey(FindSection(section), key);
  if (line < 0)
    return false;
  QString name;
  // Parsed again because FindKey returns only the index; a line it found always parses.
  ParseKey(FLines[line], name, value);
  return true;
}

void TIniDocument::WriteValue(const QString &section, const QString &key, const QString &value) {
  // The value is written as given, with no quotes or trimming; reading it back trims it and strips
  // matching quotes.
  const QString entry = key.trimmed() + QLatin1Char('=') + value;
  TRange range = FindSection(section);
  if (range.header < 0) {
    // A missing section is appended at the end under its trimmed name, with the new key on the
    // next line.
    FLines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
    FLines.append(entry);
    return;
  }
  int line = FindKey(range, key);
  if (line >= 0) {
    // Replacing the whole line drops the spacing and quoting the old line had.
    FLines[line] = entry;
    return;
  }
  // A new key goes after the section's last non-blank line.
  int at = range.end;
  // Example: header at 0, a key at 1, blank lines at 2 and 3, next header at 4. The position moves
  // from 4 back to 2, so the new key lands at 2 and the blank lines follow it.
  while (at > range.header + 1 && FLines[at - 1].trimmed().isEmpty())
    --at;
  FLines.insert(at, entry);
}

bool TIniDocument::DeleteKey(const QString &section, const QString &key) {
  int line = FindKey(FindSection(section), key);
  if (line < 0)
    return false;
  FLines.removeAt(line);
  return true;
}

bool TIniDocument::EraseSection(const QString &section) {
  TRange range = FindSection(section);
  if (range.header < 0)
    return false;
  // Removes the header and every line up to the next header, comments and blank lines included.
  FLines.remove(range.header, range.end - range.header);
  return true;
}

QStringList TIniDocument::SectionNames() const {
  QStringList names;
  QString name;
  // A section whose header appears twice is listed twice.
  for (const QString &line : FLines)
    if (ParseSection(line, name))
      names.append(name);
  return names;
}

bool TIniDocument::SectionExists(const QString &section) const { return FindSection(section).header >= 0; }

void TIniDocument::ForEachKey(const QString &section,
                              const std::function<void(const QString &, const QString &)> &visit) const {
  TRange range = FindSection(section);
  if (range.header < 0)
    return;
  QString name, value;
  // Visits keys in file order; each duplicate key is visited.
  for (int i = range.header + 1; i < range.end; ++i)
    if (ParseKey(FLines[i], name, value))
      visit(name, value);
}

QStringList TIniDocument::KeyNames(const QString &section) const {
  QStringList names;
  ForEachKey(section, [&](const QString &name, const QString &) { names.append(name); });
  return names;
}

QStringList TIniDocument::SectionValues(const QString &section) const {
  QStringList pairs;
  ForEachKey(section, [&](const QString &name, const QString &value) {
    pairs.append(name + QLatin1Char('=') + value);
  });
  return pairs;
}
