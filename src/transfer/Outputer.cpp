/*
 * Passes each output line to WriteLogLine, and only when a log file name is set.
 */
#include "transfer/Outputer.h"

#include "log/LogLine.h"

void TOutputer::Output(const QString &text) {
  if (!LogFileName.isEmpty())
    WriteLogLine(LogFileName, text);
}
