#pragma once

#include <QString>

// The data-access layer's kind of a field, in the order the rest of the program
// relies on.
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle
};

// The large-object kinds: values that may be null, read as text, bytes or a stream,
// and saved to or loaded from a file.
bool IsLobFieldType(TFieldType type);
// Character large objects (the rest of the large-object kinds hold bytes).
bool IsTextLobFieldType(TFieldType type);
// Whole-number kinds (of any size, signed or not, auto-increment included).
bool IsIntegerFieldType(TFieldType type);
// The member's name, "ftBlob" for ftBlob.
QString FieldTypeName(TFieldType type);
