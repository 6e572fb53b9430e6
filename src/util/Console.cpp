/*
 * Runs an external program for its output, and tests a local TCP port by trying to bind it.
 */
#include "util/Console.h"

#include "util/UniqueFd.h"

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QString RunCommandCapture(const QString &program, const QStringList &arguments, const QString &folder) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  if (!folder.isEmpty())
    process.setWorkingDirectory(folder);
  process.start(program, arguments);
  if (!process.waitForStarted())
    return QString();
  QByteArray output;
  // Reading while it runs keeps a chatty program from blocking on a full pipe; the 100 ms wait
  // lets the loop notice the end.
  while (process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(100);
    output += process.readAll();
  }
  process.waitForFinished(-1);
  // Output that arrives between the last read and the end is taken here.
  output += process.readAll();
  return QString::fromLocal8Bit(output);
}

namespace {
bool CanBind(in_addr_t address, int port) {
  TUniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  if (!fd.valid())
    return false;
  int one = 1;
  // Sockets lingering in TIME_WAIT do not make a port busy; a listener does.
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = address;
  return ::bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
}
} // namespace

bool IsPortListening(int port) {
  if (port <= 0 || port > 65535)
    return false;
  // A bind that fails on either the loopback or the any address counts as taken, which catches a
  // listener bound to only one of them.
  return !CanBind(htonl(INADDR_LOOPBACK), port) || !CanBind(htonl(INADDR_ANY), port);
}
