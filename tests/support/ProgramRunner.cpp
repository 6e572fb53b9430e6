/*
 * Starts the program under test as a child process with a prepared environment, waits for it up to
 * a time-out, and gathers its exit code, output and elapsed time into a TProgramResult.
 */
#include "support/ProgramRunner.h"

#include <QElapsedTimer>
#include <QProcess>

QProcessEnvironment ProgramEnvironment(const QString &home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  // With the display variables removed, the program cannot reach a window system.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  return env;
}

TProgramResult RunProgram(const QStringList &arguments, const QProcessEnvironment &env, int timeoutMs,
                          const QString &workingDir, const std::function<void()> &childSetup) {
  TProgramResult result;
  QProcess process;
  process.setProcessEnvironment(env);
  if (!workingDir.isEmpty())
    process.setWorkingDirectory(workingDir);
  if (childSetup)
    process.setChildProcessModifier(childSetup);
  QElapsedTimer timer;
  timer.start();
  process.start(QStringLiteral(GRAVELIN_EXE), arguments);
  // When the start fails, the result keeps its defaults: not finished, exit code -1 and no output.
  result.started = process.waitForStarted();
  if (!result.started)
    return result;
  result.finished = process.waitForFinished(timeoutMs);
  if (!result.finished) {
    // A program that times out is killed and reaped before its output is read, and finished stays
    // false.
    process.kill();
    process.waitForFinished();
  }
  // elapsedMs includes the time spent killing a program that timed out.
  result.elapsedMs = timer.elapsed();
  // A crash or kill reports -1 instead of the exit code QProcess holds.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  result.err = QString::fromLocal8Bit(process.readAllStandardError());
  return result;
}
