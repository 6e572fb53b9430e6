/*
 * Passes each message to the line writer for the configured file, and skips the write when the
 * file name is empty.
 */
#include "log/LogAppender.h"

#include "log/LogLine.h"

void TFileLogAppender::Append(const QString &text) {
  if (!FileName.isEmpty())
    WriteLogLine(FileName, text);
}
