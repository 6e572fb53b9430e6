#pragma once

#include <QString>
#include <QStringList>

// Runs program with its arguments (never through a shell) in folder, standard
// output and standard error joined, standard input inherited, and returns all it
// printed; empty when the program does not start.
QString RunCommandCapture(const QString &program, const QStringList &arguments,
                          const QString &folder = QString());

// Whether a local TCP port is taken: a bind to it fails.
bool IsPortListening(int port);
