#pragma once

#include <QString>
#include <QStringList>

// Answers to "--help" and "--version"; empty when the arguments ask for neither.
QString CommandLineInfoRequest(const QStringList &arguments);

// The task file of "--open FILE", the form the desktop uses to open a file with
// the program: it asks for the main window with that file, not for a run without
// windows. Empty for any other command line.
QString FileToOpenInWindow(const QStringList &arguments);
