/*
 * Writes the LOB column of the rows a select yields one after another into one output file.
 * BeforeConvert opens a forward-only query and a QSaveFile. Each ConvertOneRecord appends the
 * current row's value, EndConvert commits the file, and AfterConvert releases it and closes the
 * query. A QSaveFile writes to a temporary file until commit, so the output appears only when
 * EndConvert is reached.
 */
#include "transfer/LobMerger.h"

#include "dataaccess/Query.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "util/Exception.h"

#include <QSaveFile>

#include <limits>

TLobMerger::TLobMerger(TDBObjectFactory *factory) : TLobConverter(factory) {}

TLobMerger::~TLobMerger() = default;

QString TLobMerger::BuildStatement() const {
  const TDBDictionary &dictionary = *Factory().GetDBDictionary();
  QString sql = QStringLiteral("select ") + dictionary.FormatObjectName(LobField) + QStringLiteral(" from ") +
                dictionary.GetQualifiedTableName(Schema, Table);
  const QString condition = Where.trimmed();
  // The condition may carry its keyword or not: "id > 5" gets " where " put in front, while "WHERE
  // id > 5" is appended as it stands.
  if (!condition.isEmpty()) {
    if (condition.toLower().startsWith(QLatin1String("where")))
      sql += QLatin1Char(' ') + Where;
    else
      sql += QStringLiteral(" where ") + Where;
  }
  return sql;
}

void TLobMerger::BeforeConvert() {
  RecordIndex = 0;
  OpenSource();
}

void TLobMerger::OpenSource() {
  DbQuery->Close();
  // Rows are fetched 1000 at a time, and the cursor only moves forward.
  DbQuery->UniDirectional = true;
  DbQuery->FetchRows = 1000;
  DbQuery->SetSQL(BuildStatement());
  DbQuery->Open();
  // Created after the select has opened, so a failing select leaves no output.
  OutputStream = std::make_unique<QSaveFile>(OutputFile);
  if (!OutputStream->open(QIODevice::WriteOnly))
    throw CannotCreateFileError(OutputFile, OutputStream->errorString());
}

void TLobMerger::CalculateTotal() {
  qint64 total = 0;
  try {
    total = DbQuery->RecordCount();
  } catch (const std::exception &) {
    // 0 also stands for a count that failed: merge every row the statement yields.
    total = Factory().GetDBDictionary()->GetRecordCount(DbQuery->SQL());
    // A fallback count of 0 or less becomes -1; a count beyond int's range is capped at its
    // maximum.
    if (total <= 0)
      total = -1;
  }
  Status().Total = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

// A query that is not open ends the loop as well.
bool TLobMerger::HasNext() { return DbQuery->Active() && !DbQuery->Eof(); }

void TLobMerger::Next() {
  DbQuery->Next();
  ++RecordIndex;
}

void TLobMerger::ConvertOneRecord() {
  try {
    AppendCurrent();
  } catch (const std::exception &e) {
    ++Status().ErrorCount;
    // Rows are numbered from 1: RecordIndex 0 is reported as "Serial: 1".
    ReportError(QStringLiteral("Serial: ") + QString::number(RecordIndex + 1), e);
  }
}

void TLobMerger::AppendCurrent() {
  // A null value adds neither data nor separator.
  if (DbQuery->IsNull(0))
    return;
  DbQuery->SaveToDevice(0, *OutputStream);
  // The separator is data: CR LF on every platform.
  if (OutputStream->write("\r\n", 2) != 2)
    throw WriteError(*OutputStream);
}

void TLobMerger::EndConvert() {
  // The file appears with what was merged, also after a stop.
  if (!OutputStream->commit())
    throw EInOutError(QStringLiteral("Cannot write file \"") + OutputFile + QStringLiteral("\". ") +
                      OutputStream->errorString());
  TLobConverter::EndConvert();
}

void TLobMerger::AfterConvert() {
  // A run that failed before EndConvert leaves no file: the save file discards it.
  OutputStream.reset();
  DbQuery->Close();
}
