#pragma once

#include "transfer/Outputer.h"

class TConvertStatus;

// An output sink bound to the events of a conversion's status. The outputer must
// live as long as the status can raise events (Attach binds this object).
class TConvertOutputer : public TOutputer {
public:
  // Binds OnError, OnMessage, OnStart, OnEnd, OnProgress and OnWarning of Status to this
  // outputer, replacing any earlier binding: one status has one outputer at a time.
  void Attach() override;

  virtual void ConvertError(TConvertStatus &status) = 0;
  virtual void ConvertMessage(TConvertStatus &status) = 0;
  virtual void ConvertStart(TConvertStatus &status) = 0;
  virtual void ConvertEnd(TConvertStatus &status) = 0;
  virtual void ConvertProgress(TConvertStatus &status) = 0;
  // A warning is one line of the output.
  virtual void ConvertWarning(TConvertStatus &status);
  // The notes of the summary line, after two blanks; empty without notes.
  static QString SummaryNotes(const TConvertStatus &status);

  TConvertStatus *Status = nullptr; // not owned; set before Attach
};
