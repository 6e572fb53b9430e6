#pragma once

#include "support/TestEnvironment.h"

#include <QProcess>
#include <QString>

#include <memory>

// Private key files for the test sshd's account, made in a folder of the test's
// own with ssh-keygen: the account's key (GRAVELIN_SSH_KEY) copied, the same key
// with a passphrase, one the server does not know, and one others may read.
class TSshTestKeys {
public:
  explicit TSshTestKeys(const QString &folder);
  // An empty text when GRAVELIN_SSH_KEY is not set or ssh-keygen failed.
  QString Problem() const { return FProblem; }
  // The account's key, mode 0600.
  QString Authorized() const { return FFolder + QStringLiteral("/authorized"); }
  // The account's key enciphered with Passphrase().
  QString WithPassphrase() const { return FFolder + QStringLiteral("/with-passphrase"); }
  static QString Passphrase() { return QStringLiteral("correct horse battery"); }
  // A fresh key the server does not accept.
  QString Unknown() const { return FFolder + QStringLiteral("/unknown"); }
  // The account's key, mode 0644.
  QString Open() const { return FFolder + QStringLiteral("/open"); }

private:
  bool Run(const QStringList &arguments);
  QString FFolder, FProblem;
};

// An ssh-agent of the test's own, with SSH_AUTH_SOCK pointing at it while the
// object lives; the agent ends with it.
class TSshAgent {
public:
  explicit TSshAgent(const QString &folder);
  ~TSshAgent();
  TSshAgent(const TSshAgent &) = delete;
  TSshAgent &operator=(const TSshAgent &) = delete;
  bool Started() const { return FStarted; }
  QString Socket() const { return FSocket; }
  // ssh-add of the key file; false when the agent did not take it.
  bool Add(const QString &keyFile);

private:
  QString FSocket;
  QProcess FAgent;
  bool FStarted = false;
  std::unique_ptr<TEnvironmentVariableScope> FVariable;
};
