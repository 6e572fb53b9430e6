/*
 * Prepares key files and an agent for ssh tests. TSshTestKeys copies the account key named by
 * GRAVELIN_SSH_KEY into three files, gives one a passphrase and widens another's mode, then
 * creates a key the server does not know; any failure leaves a message in FProblem. TSshAgent
 * starts an agent on a socket in the test's folder and, once the socket exists, sets SSH_AUTH_SOCK
 * for its lifetime.
 */
#include "support/SshTestKeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

TSshTestKeys::TSshTestKeys(const QString &folder) : FFolder(folder) {
  const QString account = qEnvironmentVariable("GRAVELIN_SSH_KEY");
  // Without a key, no files are made and only FProblem is set.
  if (account.isEmpty() || !QFileInfo::exists(account)) {
    FProblem = QStringLiteral("GRAVELIN_SSH_KEY is not set or missing: run scripts/start-services.sh");
    return;
  }
  QDir().mkpath(folder);
  for (const QString &copy : {Authorized(), WithPassphrase(), Open()}) {
    QFile::remove(copy);
    QFile::copy(account, copy);
    // Each copy starts as owner read and write only; Open is widened to group and other read just
    // after.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  }
  QFile::setPermissions(Open(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // -p changes the passphrase of the key in place: the same key, now enciphered.
  if (!Run({QStringLiteral("-q"), QStringLiteral("-p"), QStringLiteral("-P"), QString(), QStringLiteral("-N"),
            Passphrase(), QStringLiteral("-f"), WithPassphrase()}))
    return;
  // Removed first so that ssh-keygen does not stop to ask about overwriting an existing file.
  QFile::remove(Unknown());
  Run({QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
       QStringLiteral("-f"), Unknown()});
}

bool TSshTestKeys::Run(const QStringList &arguments) {
  QProcess keygen;
  keygen.start(QStringLiteral("ssh-keygen"), arguments);
  // A time-out, a crash or a nonzero exit code all count as failure; the message joins the
  // arguments with the tool's stderr and QProcess's error text.
  if (!keygen.waitForFinished(30000) || keygen.exitStatus() != QProcess::NormalExit ||
      keygen.exitCode() != 0) {
    FProblem = QStringLiteral("ssh-keygen %1 failed: %2")
                   .arg(arguments.join(QLatin1Char(' ')),
                        QString::fromLocal8Bit(keygen.readAllStandardError()) + keygen.errorString());
    return false;
  }
  return true;
}

TSshAgent::TSshAgent(const QString &folder) : FSocket(folder + QStringLiteral("/agent.sock")) {
  QDir().mkpath(folder);
  // A socket left by an earlier run would keep the agent from binding its path.
  QFile::remove(FSocket);
  // -D: in the foreground, a child of this process, so that it ends with the test.
  FAgent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), FSocket});
  if (!FAgent.waitForStarted(10000))
    return;
  QElapsedTimer timer;
  timer.start();
  // Waits up to 10 s for the socket file and stops early if the agent exits; waitForReadyRead
  // serves as a 50 ms pause.
  while (!QFileInfo::exists(FSocket) && timer.elapsed() < 10000 && FAgent.state() == QProcess::Running)
    FAgent.waitForReadyRead(50);
  FStarted = QFileInfo::exists(FSocket);
  // SSH_AUTH_SOCK is set only once the socket exists.
  if (FStarted)
    FVariable = std::make_unique<TEnvironmentVariableScope>("SSH_AUTH_SOCK", FSocket.toLocal8Bit());
}

TSshAgent::~TSshAgent() {
  // The variable is restored first, before the agent it names goes away.
  FVariable.reset();
  FAgent.kill();
  FAgent.waitForFinished(10000);
}

bool TSshAgent::Add(const QString &keyFile) {
  QProcess add;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The socket is given explicitly, so the key goes to this agent whatever SSH_AUTH_SOCK holds.
  env.insert(QStringLiteral("SSH_AUTH_SOCK"), FSocket);
  add.setProcessEnvironment(env);
  add.start(QStringLiteral("ssh-add"), {QStringLiteral("-q"), keyFile});
  return add.waitForFinished(30000) && add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0;
}
