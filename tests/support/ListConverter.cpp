/*
 * A scripted converter for tests: each hook appends its name to Calls so a test can check their
 * order, and fields set by the test choose which records fail, when a stop arrives, whether Next
 * throws and how long each record takes.
 */
#include "support/ListConverter.h"

#include "util/Exception.h"

#include <QThread>
#include <QTimer>

void TListConverter::BeforeConvert() {
  Calls << "BeforeConvert";
  // Reset here so a second run starts from the first record again.
  RecordIndex = 0;
}

void TListConverter::BeginConvert() {
  Calls << "BeginConvert";
  TLobConverter::BeginConvert();
}

void TListConverter::AfterLoop() {
  Calls << "AfterLoop";
  if (Stopped && !StopMessage.isEmpty()) {
    Status().Message = StopMessage;
    Status().FireMessage();
  }
}

void TListConverter::EndConvert() {
  Calls << "EndConvert";
  TLobConverter::EndConvert();
}

void TListConverter::AfterConvert() { Calls << "AfterConvert"; }

bool TListConverter::HasNext() { return RecordIndex < Source.size(); }

void TListConverter::Next() {
  if (ThrowInNextAfter == CurrentRecordNo())
    throw EGravelin("source lost");
  ++RecordIndex;
}

void TListConverter::CalculateTotal() {
  // -2 stands for the source's size; every other value, such as -1, is reported as given.
  Status().Total = ExpectedTotal == -2 ? Source.size() : ExpectedTotal;
}

void TListConverter::ConvertOneRecord() {
  // no is the 1-based record number that Failing and the other fields use, while RecordIndex is
  // the 0-based index into Source.
  const int no = CurrentRecordNo();
  if (no == StopDuringRecord) // delivered by the event loop pass after this record
    QTimer::singleShot(0, [this] { Stop(); });
  if (StartAgainDuringRecord)
    NestedStartAnswer = Execute();
  if (RecordMs > 0)
    QThread::msleep(static_cast<unsigned long>(RecordMs));
  try {
    // A failing record is counted in ErrorCount, reported as "Record: n" and left out of
    // Converted, and the run goes on.
    if (Failing.contains(no))
      throw EGravelin("cannot convert " + Source.at(RecordIndex));
    Converted << Source.at(RecordIndex);
  } catch (const std::exception &e) {
    ++Status().ErrorCount;
    ReportError("Record: " + QString::number(no), e);
  }
}

QStringList Records(int count) {
  QStringList records;
  // Records(3) gives r1, r2, r3; a count of zero or less gives an empty list.
  for (int i = 1; i <= count; ++i)
    records << QStringLiteral("r%1").arg(i);
  return records;
}
