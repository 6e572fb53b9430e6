#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the real db2gravelin executable and collects what it did.
struct TProgramResult {
  bool started = false;
  bool finished = false; // false when it was still running at the time-out and was killed
  int exitCode = -1;
  QString out;
  QString err;
  qint64 elapsedMs = 0;
};

// The environment of a run: HOME and the XDG folders at home, no display at all.
QProcessEnvironment ProgramEnvironment(const QString &home);

// childSetup, when given, runs in the child between fork and exec (limits,
// capabilities).
TProgramResult RunProgram(const QStringList &arguments, const QProcessEnvironment &env, int timeoutMs = 60000,
                          const QString &workingDir = QString(),
                          const std::function<void()> &childSetup = std::function<void()>());
