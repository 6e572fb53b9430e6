/*
 * Classifies field kinds and turns a kind into the text of its enumerator's name. The name table
 * is indexed by the enumerator's value, so it has to list the names in the same order as
 * TFieldType.
 */
#include "dataaccess/FieldType.h"

#include <array>

// ftBytes and ftVarBytes are binary but are not large objects here. Only the kinds listed below
// are true.
bool IsLobFieldType(TFieldType type) {
  switch (type) {
  case ftBlob:
  case ftMemo:
  case ftGraphic:
  case ftFmtMemo:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftOraBlob:
  case ftOraClob:
  case ftWideMemo:
    return true;
  default:
    return false;
  }
}

// Every kind here is also a kind for which IsLobFieldType is true.
bool IsTextLobFieldType(TFieldType type) {
  return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool IsIntegerFieldType(TFieldType type) {
  switch (type) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftLargeint:
  case ftLongWord:
  case ftShortint:
  case ftByte:
    return true;
  default:
    return false;
  }
}

QString FieldTypeName(TFieldType type) {
  // The size ftSingle + 1 gives one entry for each enumerator from ftUnknown (0) to ftSingle. For
  // example, ftBlob is 15, so names[15] is "ftBlob".
  static const std::array<const char *, ftSingle + 1> names = {
      "ftUnknown",      "ftString",      "ftSmallint", "ftInteger",       "ftWord",
      "ftBoolean",      "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
      "ftTime",         "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
      "ftBlob",         "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
      "ftDBaseOle",     "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
      "ftLargeint",     "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
      "ftOraBlob",      "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
      "ftGuid",         "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
      "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint",      "ftByte",
      "ftExtended",     "ftConnection",  "ftParams",   "ftStream",        "ftTimeStampOffset",
      "ftObject",       "ftSingle"};
  // A value cast from outside the enumeration's range gives "ftUnknown" and is never used to index
  // the table.
  if (type < 0 || type > ftSingle)
    return QStringLiteral("ftUnknown");
  return QString::fromLatin1(names[type]);
}
