#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Points HOME and the XDG folders at a fresh temporary folder for one test, so
// the per-user store, config.ini and the documents folder are the test's own.
class TTempHome {
public:
  TTempHome();
  ~TTempHome();
  QString Path() const { return FDir.path(); }
  QString ConfigPath() const { return FDir.path() + QStringLiteral("/.config"); }
  QString File(const QString &relative) const { return FDir.path() + QLatin1Char('/') + relative; }

private:
  QTemporaryDir FDir;
  QByteArray FOldHome, FOldConfig, FOldData, FOldCache;
};

// Sets an environment variable while it lives and puts the former value back
// (or removes the variable when it had none).
class TEnvironmentVariableScope {
public:
  TEnvironmentVariableScope(const char *name, const QByteArray &value);
  ~TEnvironmentVariableScope();
  TEnvironmentVariableScope(const TEnvironmentVariableScope &) = delete;
  TEnvironmentVariableScope &operator=(const TEnvironmentVariableScope &) = delete;

private:
  const char *FName;
  bool FWasSet;
  QByteArray FOld;
};

// Writes bytes to a file, creating its folder; answers the path.
QString WriteBytes(const QString &path, const QByteArray &bytes);
QByteArray ReadBytes(const QString &path);
