#include "transfer/LogConvertOutputer.h"

#include "transfer/ConvertStatus.h"
#include "transfer/ProgressMonitor.h"

void TLogConvertOutputer::ConvertError(TConvertStatus &status) { Output(status.ErrorText); }

void TLogConvertOutputer::ConvertMessage(TConvertStatus &status) { Output(status.Message); }

void TLogConvertOutputer::ConvertEnd(TConvertStatus &status) {
  QString line = QString::number(status.SuccessCount) + QStringLiteral(" records") +
                 QStringLiteral("    Elapsed: ") + FormatElapsedMs(status.ElapsedMs());
  if (status.ErrorCount > 0)
    line +=
        QStringLiteral(".  ") + QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
  Output(line + SummaryNotes(status));
}
