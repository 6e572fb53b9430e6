#pragma once

#include <QString>

// Lines about the SSH tunnel (where it forwards, refused connections, a lost or
// silent server) go to the logger "Global" and to the logger named here, which a
// command-line run writes into its log file. Safe from any thread.
inline constexpr const char *kSSHLoggerName = "SSHTunnel";
void LogSSHTunnel(int level, const QString &text);
