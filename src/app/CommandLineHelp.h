#pragma once

#include <QString>
#include <QStringList>

// Answers to "--help" and "--version"; empty when the arguments ask for neither.
QString CommandLineInfoRequest(const QStringList &arguments);

// "--open", alone or with one file, is how the desktop starts the program (its
// entry runs "db2gravelin --open %f", and %f is dropped when no file is opened):
// it asks for the main window, not for a run without windows.
bool IsWindowRequest(const QStringList &arguments);
// The task file of "--open FILE", to show in its window after the logon; empty for
// any other command line.
QString FileToOpenInWindow(const QStringList &arguments);
