/*
 * Writes each tunnel line to both the global logger and the tunnel's named logger.
 */
#include "db/SSHLog.h"

#include "log/Logger.h"

void LogSSHTunnel(int level, const QString &text) {
  TLog::Global()->Log(level, text);
  TLog::GetLogger(QLatin1String(kSSHLoggerName))->Log(level, text);
}
