#include "transfer/LogConvertOutputer.h"

#include "transfer/ConvertStatus.h"
#include "transfer/ProgressMonitor.h"

QString TLogConvertOutputer::ErrorLine(const QString &errorText) {
  QStringList parts;
  for (const QString &line : errorText.split(QLatin1Char('\n'))) {
    const QString part = line.trimmed();
    if (!part.isEmpty())
      parts.append(part);
  }
  // The record first, then why: "Serial: 1: <reason>".
  QString line = parts.isEmpty() ? QString() : parts.takeFirst();
  if (!parts.isEmpty())
    line += QStringLiteral(": ") + parts.join(QLatin1Char(' '));
  return QStringLiteral("[error]\t") + line;
}

void TLogConvertOutputer::ConvertError(TConvertStatus &status) { Output(ErrorLine(status.ErrorText)); }

void TLogConvertOutputer::ConvertMessage(TConvertStatus &status) { Output(status.Message); }

void TLogConvertOutputer::ConvertEnd(TConvertStatus &status) {
  QString line = QString::number(status.SuccessCount) + QStringLiteral(" records") +
                 QStringLiteral("    Elapsed: ") + FormatElapsedMs(status.ElapsedMs());
  if (status.ErrorCount > 0)
    line +=
        QStringLiteral(".  ") + QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
  Output(line + SummaryNotes(status));
}
