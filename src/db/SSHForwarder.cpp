#include "db/SSHForwarder.h"

#include "db/SSHLog.h"
#include "log/LogLevel.h"
#include "util/TcpPeerOwner.h"

#include <libssh/libssh.h>
#include <libssh/server.h> // ssh_send_keepalive, which serves clients as well

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kBufferSize = 64 * 1024;
// How long the worker sleeps in poll when nothing happens; bounds the latency of
// data that libssh already buffered for a channel and the delay of Stop.
constexpr int kPollMilliseconds = 10;
// How often the worker looks at the server's silence.
constexpr std::chrono::milliseconds kWatchInterval{200};

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }
} // namespace

TSSHForwarder::TSSHForwarder(ssh_session_struct *session, TUniqueFd listenFd, TSSHForwardTarget target)
    : FSession(session), FListenFd(std::move(listenFd)), FDestHost(target.DestHost.toUtf8()),
      FTarget(std::move(target)) {
  SetNonBlocking(FListenFd.get());
}

TSSHForwarder::~TSSHForwarder() { Stop(); }

void TSSHForwarder::Start() {
  FStop = false;
  FSessionAlive = true;
  FNextCheck = TClock::now();
  FLastKeepalive.reset();
  FUnansweredSince.reset();
  FThread = std::thread([this] { Run(); });
}

void TSSHForwarder::Stop() {
  FStop = true;
  if (FThread.joinable())
    FThread.join();
  CloseAllLinks();
  FListenFd.reset();
}

QString TSSHForwarder::LastError() const {
  QMutexLocker lock(&FErrorLock);
  return FLastError;
}

void TSSHForwarder::SetError(const QString &text) {
  QMutexLocker lock(&FErrorLock);
  FLastError = text;
}

void TSSHForwarder::CloseLink(TLink &link) {
  if (link.channel) {
    link.channel.reset();
    --FOpenChannels;
  }
  link.fd.reset();
}

void TSSHForwarder::CloseAllLinks() {
  for (auto &link : FLinks)
    CloseLink(*link);
  FLinks.clear();
}

bool TSSHForwarder::IsOwnUsersConnection(int fd, unsigned peerPort) {
  const std::optional<uid_t> owner = TTcpPeerOwner::Of(fd);
  if (owner && *owner == ::geteuid())
    return true;
  ++FRefusedPeers;
  const QString who =
      owner ? QStringLiteral("of user id %1").arg(*owner) : QStringLiteral("of an unknown user");
  LogSSHTunnel(llWarn, QStringLiteral("SSH tunnel %1 refused a connection from local port %2 %3: only the "
                                      "user running this program may use the tunnel.")
                           .arg(FTarget.TunnelName)
                           .arg(peerPort)
                           .arg(who));
  return false;
}

void TSSHForwarder::SessionLost(const QString &reason) {
  FSessionAlive = false;
  const QString text = QStringLiteral("SSH tunnel %1 closed: %2").arg(FTarget.TunnelName, reason);
  SetError(text);
  LogSSHTunnel(llError, text);
  // The driver's wait on its socket ends with the connection closed.
  CloseAllLinks();
}

bool TSSHForwarder::ServerAnswers() {
  const TClock::time_point now = TClock::now();
  if (now < FNextCheck)
    return true;
  FNextCheck = now + kWatchInterval;
  // The kernel knows when the last byte came from the server, whoever read it;
  // a server that is only slow still answers a keepalive.
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(ssh_get_fd(FSession), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
    return true;
  const std::chrono::milliseconds silent(info.tcpi_last_data_recv);
  if (FUnansweredSince && now - silent >= *FUnansweredSince)
    FUnansweredSince.reset();
  if (FUnansweredSince && now - *FUnansweredSince >= std::chrono::seconds(FTarget.ReplyDeadlineSeconds))
    return false;
  const std::chrono::seconds keepalive(FTarget.KeepaliveSeconds);
  if (silent >= keepalive && (!FLastKeepalive || now - *FLastKeepalive >= keepalive)) {
    // The request wants a reply; a blocking session would wait for it right here,
    // so it goes out in non-blocking mode and the reply is read with later packets.
    // While a request is pending, a call only looks for its reply: the first call
    // takes in the answer to the previous request, the second then asks anew (or,
    // with the previous one still unanswered, looks again).
    ssh_set_blocking(FSession, 0);
    ssh_send_keepalive(FSession);
    ssh_send_keepalive(FSession);
    ssh_set_blocking(FSession, 1);
    FLastKeepalive = now;
    if (!FUnansweredSince)
      FUnansweredSince = now;
  }
  return true;
}

void TSSHForwarder::AcceptClients() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    TUniqueFd fd(::accept(FListenFd.get(), reinterpret_cast<sockaddr *>(&peer), &len));
    if (!fd.valid())
      return;
    const unsigned peerPort = ntohs(peer.sin_port);
    // Without a session the connection is closed at once, so the client learns it.
    if (!FSessionAlive || !IsOwnUsersConnection(fd.get(), peerPort))
      continue;
    Ssh::TChannel channel(ssh_channel_new(FSession));
    // The server sees the local peer as the origin of the forwarded connection.
    if (!channel || ssh_channel_open_forward(channel.get(), FDestHost.constData(), FTarget.DestPort,
                                             "127.0.0.1", static_cast<int>(peerPort)) != SSH_OK) {
      const QString text = QStringLiteral("SSH tunnel %1: The SSH server refused to forward to %2:%3: %4")
                               .arg(FTarget.TunnelName, QString::fromUtf8(FDestHost))
                               .arg(FTarget.DestPort)
                               .arg(QString::fromUtf8(ssh_get_error(FSession)));
      SetError(text);
      LogSSHTunnel(llError, text);
      continue;
    }
    // A forward that works again makes an earlier refusal no explanation for later errors.
    SetError(QString());
    SetNonBlocking(fd.get());
    auto link = std::make_unique<TLink>();
    link->fd = std::move(fd);
    link->channel = std::move(channel);
    ++FOpenChannels;
    FLinks.push_back(std::move(link));
  }
}

uint32_t TSSHForwarder::WritableBytes(TLink &link) {
  if (link.clientEof)
    return 0;
  // Once the server sent its end, no channel read takes in its window adjustments
  // any more; the write then waits for them itself.
  if (link.serverEof)
    return kBufferSize;
  return ssh_channel_window_size(link.channel.get());
}

bool TSSHForwarder::PumpLink(TLink &link, bool readable) {
  char buffer[kBufferSize];
  // Socket to channel.
  const uint32_t window = WritableBytes(link);
  if (readable && !link.clientEof && window > 0) {
    const ssize_t n = ::recv(link.fd.get(), buffer, std::min<size_t>(sizeof buffer, window), 0);
    if (n > 0) {
      if (ssh_channel_write(link.channel.get(), buffer, static_cast<uint32_t>(n)) != n)
        return false;
    } else if (n == 0) {
      link.clientEof = true;
      ssh_channel_send_eof(link.channel.get());
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return false;
    }
  }
  // Channel to socket; read more only once the socket took what came before.
  if (link.toClient.isEmpty() && !link.serverEof) {
    const int n = ssh_channel_read_nonblocking(link.channel.get(), buffer, sizeof buffer, 0);
    if (n > 0)
      link.toClient.append(buffer, n);
    else if (n == SSH_ERROR)
      return false;
    else if (ssh_channel_is_eof(link.channel.get()) || !ssh_channel_is_open(link.channel.get())) {
      link.serverEof = true;
      ::shutdown(link.fd.get(), SHUT_WR);
    }
  }
  if (!link.toClient.isEmpty()) {
    const ssize_t n = ::send(link.fd.get(), link.toClient.constData(),
                             static_cast<size_t>(link.toClient.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
      link.toClient.remove(0, n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return false;
  }
  return !(link.clientEof && link.serverEof && link.toClient.isEmpty());
}

void TSSHForwarder::Run() {
  std::vector<pollfd> fds;
  while (!FStop) {
    fds.clear();
    fds.push_back({FListenFd.get(), POLLIN, 0});
    // A lost session's socket would wake poll at once, every turn; without links
    // nothing reads the session's packets but the keepalives.
    fds.push_back({FSessionAlive && !FLinks.empty() ? ssh_get_fd(FSession) : -1, POLLIN, 0});
    for (auto &link : FLinks) {
      short events = 0;
      if (!link->clientEof && WritableBytes(*link) > 0)
        events |= POLLIN;
      if (!link->toClient.isEmpty())
        events |= POLLOUT;
      fds.push_back({link->fd.get(), events, 0});
    }
    if (::poll(fds.data(), fds.size(), kPollMilliseconds) < 0 && errno != EINTR)
      break;
    if (fds[0].revents & POLLIN)
      AcceptClients();
    for (size_t i = 0; i < FLinks.size(); ++i) {
      TLink &link = *FLinks[i];
      const short revents = i + 2 < fds.size() ? fds[i + 2].revents : 0;
      const bool readable = revents & (POLLIN | POLLHUP | POLLERR);
      // A peer that closed both directions reports POLLHUP on every turn; once its
      // end of data was read, nobody is left to receive the rest.
      if ((link.clientEof && (revents & (POLLHUP | POLLERR))) || !PumpLink(link, readable))
        link.failed = true;
    }
    for (auto it = FLinks.begin(); it != FLinks.end();) {
      TLink &link = **it;
      const bool done = link.failed || (link.clientEof && link.serverEof && link.toClient.isEmpty());
      if (done) {
        CloseLink(link);
        it = FLinks.erase(it);
      } else {
        ++it;
      }
    }
    if (FSessionAlive && !ssh_is_connected(FSession))
      SessionLost(QStringLiteral("The SSH session was closed by the server."));
    else if (FSessionAlive && !ServerAnswers())
      SessionLost(
          QStringLiteral("The SSH server did not answer for %1 seconds.").arg(FTarget.ReplyDeadlineSeconds));
  }
}
