/*
 * Forwards the six events of a conversion status to the outputer's virtual handlers, and supplies
 * the default warning line and the notes that summary lines append.
 */
#include "transfer/ConvertOutputer.h"

#include "transfer/ConvertStatus.h"

void TConvertOutputer::Attach() {
  // With no status yet nothing is bound, and a Status set later needs another Attach.
  if (!Status)
    return;
  Status->OnError = [this](TConvertStatus &s) { ConvertError(s); };
  Status->OnMessage = [this](TConvertStatus &s) { ConvertMessage(s); };
  Status->OnStart = [this](TConvertStatus &s) { ConvertStart(s); };
  Status->OnEnd = [this](TConvertStatus &s) { ConvertEnd(s); };
  Status->OnProgress = [this](TConvertStatus &s) { ConvertProgress(s); };
  Status->OnWarning = [this](TConvertStatus &s) { ConvertWarning(s); };
}

void TConvertOutputer::ConvertWarning(TConvertStatus &status) { Output(status.WarningText); }

QString TConvertOutputer::SummaryNotes(const TConvertStatus &status) {
  if (status.Notes.isEmpty())
    return QString();
  // Notes "a." and "b." give "  a. b.".
  return QStringLiteral("  ") + status.Notes.join(QLatin1Char(' '));
}
