#pragma once

#include <QString>

// The local time as log lines show it: "yyyy-mm-dd hh:mm:ss:zzz".
QString LogTimeStamp();

// Appends "[" time "] " text and a line break to fileName, opening and closing the
// file for this one line under a lock shared by all calls. An empty file name
// writes nothing, "-" writes to standard error; pipes and terminals are written as
// streams. An input/output failure raises EInOutError.
void WriteLogLine(const QString &fileName, const QString &text);
// Whether the log file name means standard error ("-").
bool IsStandardErrorLog(const QString &fileName);
