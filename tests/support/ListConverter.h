#pragma once

#include "transfer/LobConverter.h"

#include <QList>
#include <QSet>
#include <QStringList>

// Converts an in-memory list of texts; the records listed in Failing fail.
class TListConverter : public TLobConverter {
public:
  QStringList Source;
  QSet<int> Failing;        // 1-based record numbers
  int ExpectedTotal = -2;   // what CalculateTotal reports; -2: the source's size
  int StopDuringRecord = 0; // a Stop click arrives while this record is converted
  int ThrowInNextAfter = 0; // Next fails after this record
  bool StartAgainDuringRecord = false;
  int RecordMs = 0;    // how long each record takes
  QString StopMessage; // the stop reason a stopped run reports
  QStringList Converted;
  QStringList Calls;
  QList<int> ProgressCounts;
  bool NestedStartAnswer = true;

protected:
  void BeforeConvert() override;
  void BeginConvert() override;
  void AfterLoop() override;
  void EndConvert() override;
  void AfterConvert() override;
  bool HasNext() override;
  void Next() override;
  void CalculateTotal() override;
  void ConvertOneRecord() override;
};

// "r1", "r2", ... as many as asked.
QStringList Records(int count);
