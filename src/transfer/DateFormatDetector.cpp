/*
 * Builds, once per detector, the format expressions in table order: an entry's own expression if
 * it has one, otherwise one assembled from its name out of kPieces. Three parallel structures
 * share an entry's index: FFormats holds (pattern, name), FCompiled the compiled expression, and
 * FByName maps a name back to the index. Detect normalises the text and walks FCompiled in order,
 * so an earlier entry wins over a later one that would also match, while PatternOf serves lookups
 * by name.
 */
#include "transfer/DateFormatDetector.h"

#include <array>

const QString TDateFormatDetector::CannotDetect = QStringLiteral("Cannot Detect");

namespace {

struct TEntry {
  const char *name;
  const char *pattern; // nullptr: built from the name
};

// The formats in detection order. Where an entry's expression differs from what its
// name spells, the expression is given as it has always been matched.
const std::array<TEntry, 88> kEntries = {{
    {"dd/mon/yyyy:hh24:mi:ss TZR", nullptr},
    {"mon dd yyyy hh:miAM", nullptr},
    {"mm/dd/yyyy", nullptr},
    {"yyyy.mm.dd", nullptr},
    {"dd/mm/yyyy", nullptr},
    {"dd.mm.yyyy", nullptr},
    {"dd-mm-yyyy", nullptr},
    {"dd mon yyyy", nullptr},
    {"mon dd, yyyy", nullptr},
    {"hh24:mi:ss", nullptr},
    {"mon dd yyyy hh:mi:ss:fffAM", nullptr},
    {"mm-dd-yyyy", nullptr},
    {"yyyy/mm/dd", nullptr},
    {"yyyymmdd", R"re(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re"},
    {"yyyymmddhh24miss",
     R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])(2[0-4]|1[0-9]|0?[0-9])([0-5]?[0-9])(0?[0-9]|[1-5][0-9])$)re"},
    {"dd mon yyyy hh24:mi:ss:fff", nullptr},
    {"hh24:mi:ss:fff", nullptr},
    {"hh24:mi:ss AM", nullptr},
    {"yyyy-mm-dd hh24:mi:ss", nullptr},
    {"yyyy-mm-dd hh24:mi", nullptr},
    {"yyyymmdd hh24:mi:ss",
     R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"},
    {"yyyy-mm-dd hh24:mi:ss.f", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.ff", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.fff", nullptr},
    {"yyyy-mm-ddThh24:mi:ss.fff", nullptr},
    {"yyyy.mm.dd hh24:mi:ss.fff",
     R"re(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"},
    {"yyyy mm dd hh24:mi:ss", nullptr},
    {"mm/dd/yy", nullptr},
    {"yy.mm.dd", nullptr},
    {"dd/mm/yy", nullptr},
    {"dd.mm.yy", nullptr},
    {"dd-mm-yy", nullptr},
    {"dd mon yy", nullptr},
    {"mon dd, yy", nullptr},
    {"mm-dd-yy", nullptr},
    {"yy/mm/dd", nullptr},
    {"yymmdd", R"re(^(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re"},
    {"yyyymm", R"re(^(19|20)(\d{2})(1[0-2]|0[0-9])$)re"},
    {"yyyy-mm", R"re(^(\d{4})-(1[0-2]|0[0-9])$)re"},
    {"mm/dd/yy hh:mi:ss AM", nullptr},
    {"yyyy-mm-dd", nullptr},
    {"dd/mm/yyyy hh24:mi:ss", nullptr},
    {"mm.dd.yyyy hh24.mi.ss", nullptr},
    {"yyyy/mm/dd hh24:mi", nullptr},
    {"dd/mm/yyyy hh24:mi", nullptr},
    {"dd-mon-yy", nullptr},
    {"yyyy/mm/dd AM hh:mi:ss", nullptr},
    {"yyyy-mm-dd AM hh:mi:ss", nullptr},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", nullptr},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", nullptr},
    {"dy, dd mon yyyy", nullptr},
    {"dy, dd mon yyyy hh24:mi:ss TZR", nullptr},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR",
     R"re(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
    {"dy mon dd hh24:mi:ss TZR yyyy", nullptr},
    {"ISODate", R"re(^ISODATE)re"},
    {"yyyy-mm-dd hh24:mi:ssTZR", nullptr},
    {"yyyy-mm-dd hh24:mi:ssZ", nullptr},
    {"yyyy-mm-ddThh24:mi:ssZ", nullptr},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", nullptr},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", nullptr},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", nullptr},
    {"yyyy-mm-ddThh24:mi:ss", nullptr},
    {"yyyy-mm-ddThh24:mi:ssTZR", nullptr},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", nullptr},
    {"dd.mm.yyyy.", nullptr},
    {"dd.mm.yyyy. hh24:mi:ss", nullptr},
    {"dd.mm.yyyy hh24:mi:ss", nullptr},
    {"yyyy/mm/dd hh24:mi:ss", nullptr},
    {"mm/dd/yy hh24:mi:ss", nullptr},
    {"dd-mm-yy hh24:mi",
     R"re(^(\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"},
    {"mm/dd/yyyy hh:mi:ss AM", nullptr},
    {"dd/mm/yyyy hh:mi:ss AM", nullptr},
    {"mm/dd/yy hh:mi AM", nullptr},
    {"dd/mm/yyyy hh24.mi", nullptr},
    {"yyyy_mm_dd_hh24:mi:ss", nullptr},
    {"yyyy_mm_dd hh24:mi:ss", nullptr},
    {"yyyy_mm_dd hh24_mi_ss", nullptr},
    {"yyyy:mm:dd", nullptr},
    {"yyyy:mm:dd hh24:mi:ss", nullptr},
    {"yyyy:mm:dd hh24:mi:ssTZR", nullptr},
    {"yyyy-mm-dd hh24:mi:ss UTC",
     R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(UTC)$)re"},
    {"Excel Time", R"re(^0\.(\d*)$)re"},
    {"Excel Date", R"re(^(\d{1,5})$)re"},
    {"Excel DateTime", R"re(^(\d{1,5})\.(\d*)$)re"},
}};

// Pieces of a format name and the expression each stands for. At each position the
// longest piece that fits is taken, so the list is ordered longest first.
struct TPiece {
  // Compared literally and case-sensitively with the format name at the current position.
  const char *piece;
  const char *pattern;
};
// Pieces that share a beginning must keep the longer one first: "hh24" before "hh", "yyyy" before
// "yy", and the six fraction lengths from nine digits down to one.
const std::array<TPiece, 20> kPieces = {{
    {"fffffffff", R"re((\d{9}))re"},
    {"fffffff", R"re((\d{7}))re"},
    {"ffffff", R"re((\d{6}))re"},
    {"yyyy", R"re((\d{4}))re"},
    {"hh24", R"re((2[0-4]|1[0-9]|0?[0-9]))re"},
    {"fff", R"re((\d{3}))re"},
    {"mon", R"re(([^\d\s\-\\]*))re"},
    {"TZR", R"re([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)re"},
    {"yy", R"re((\d{2}))re"},
    {"mm", R"re((1[0-2]|0?[0-9]))re"},
    {"dd", R"re(([1|2][0-9]|3[0-1]|0?[0-9]))re"},
    {"dy", R"re(\w{3})re"},
    {"hh", R"re((2[0-4]|1[0-9]|0?[0-9]))re"},
    {"mi", R"re(([0-5]?[0-9]))re"},
    {"ss", R"re((0?[0-9]|[1-5][0-9]))re"},
    {"ff", R"re((\d{2}))re"},
    {"AM", R"re(([^\d\s]*))re"},
    {"f", R"re((\d))re"},
    {" ", R"re(\s+)re"},
    {".", R"re(\.)re"},
}};

} // namespace

QString DequoteText(const QString &text, QChar quote) {
  // Fewer than two characters, or a text not both opened and closed by quote, comes back as it is,
  // so a lone quote character stays.
  if (text.size() < 2 || text.front() != quote || text.back() != quote)
    return text;
  QString inner = text.mid(1, text.size() - 2);
  // "'a''b'" with quote ' becomes "a'b".
  inner.replace(QString(2, quote), QString(quote));
  return inner;
}

TDateFormatDetector::TDateFormatDetector() {
  for (const TEntry &entry : kEntries) {
    const QString name = QString::fromLatin1(entry.name);
    // The written expression wins; only entries without one are built from their name.
    Add(entry.pattern ? QString::fromLatin1(entry.pattern) : BuildPattern(name), name);
  }
}

void TDateFormatDetector::Add(const QString &pattern, const QString &name) {
  // The index is taken before the append, so it is the new entry's position; a repeated name would
  // leave the hash pointing at its later entry while both stay in the detection list.
  FByName.insert(name, FFormats.size());
  FFormats.append({pattern, name});
  // FCompiled is filled in step with FFormats, so index i of one is index i of the other.
  FCompiled.append(QRegularExpression(pattern));
}

QString TDateFormatDetector::BuildPattern(const QString &formatName) {
  QString pattern = QStringLiteral("^");
  int pos = 0;
  while (pos < formatName.size()) {
    bool found = false;
    for (const TPiece &piece : kPieces) {
      const QLatin1String text(piece.piece);
      // startsWith here is case-sensitive, so "AM" in a name is a piece but "am" would be copied
      // as plain letters.
      if (QStringView(formatName).mid(pos).startsWith(text)) {
        pattern += QLatin1String(piece.pattern);
        pos += text.size();
        found = true;
        break;
      }
    }
    // A character where no piece fits ("/", ":", "-", the "T" of "ddThh24") goes into the
    // expression unescaped. "dd.mm.yyyy" thus becomes "^", the day group, "\.", the month group,
    // "\.", "(\d{4})" and "$".
    if (!found)
      pattern += formatName.at(pos++);
  }
  return pattern + QLatin1Char('$');
}

QString TDateFormatDetector::PatternOf(const QString &formatName) const {
  const auto it = FByName.constFind(formatName);
  // An unknown name answers empty, which TryParseDateTime in the parser treats as no match.
  return it == FByName.constEnd() ? QString() : FFormats.at(*it).first;
}

QString TDateFormatDetector::Detect(const QString &text) const {
  // Upper-casing lets the letters in the expressions (T, Z, GMT, UTC, ISODATE) match whatever case
  // the text had.
  QString sample = text.trimmed().toUpper();
  sample = DequoteText(sample, QLatin1Char('"'));
  // Double quotes go first: a text in single quotes inside double quotes loses both pairs, while
  // double quotes inside single ones stay.
  sample = DequoteText(sample, QLatin1Char('\''));
  // The first match wins, so an ambiguous text takes the earlier entry: "05/06/2020" is named
  // "mm/dd/yyyy", while "31/12/2020" fails that month group and falls to "dd/mm/yyyy".
  for (int i = 0; i < FCompiled.size(); ++i) {
    if (FCompiled.at(i).match(sample).hasMatch())
      return FFormats.at(i).second;
  }
  return CannotDetect;
}
