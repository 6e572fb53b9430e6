#include "util/TcpPeerOwner.h"

#include <QFile>
#include <QList>

#include <netinet/in.h>

#include <array>
#include <cstring>

namespace {
// An address as 16 bytes (IPv4 in its IPv4-mapped IPv6 form) and a port in host order.
struct TEndPoint {
  std::array<unsigned char, 16> address{};
  unsigned port = 0;
  bool operator==(const TEndPoint &other) const = default;
};

constexpr std::array<unsigned char, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

TEndPoint MappedV4(const unsigned char *bytes, unsigned port) {
  TEndPoint end;
  std::memcpy(end.address.data(), kMappedPrefix.data(), kMappedPrefix.size());
  std::memcpy(end.address.data() + 12, bytes, 4);
  end.port = port;
  return end;
}

std::optional<TEndPoint> FromSockaddr(const sockaddr_storage &addr) {
  if (addr.ss_family == AF_INET) {
    const auto &in = reinterpret_cast<const sockaddr_in &>(addr);
    return MappedV4(reinterpret_cast<const unsigned char *>(&in.sin_addr), ntohs(in.sin_port));
  }
  if (addr.ss_family == AF_INET6) {
    const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(addr);
    TEndPoint end;
    std::memcpy(end.address.data(), &in6.sin6_addr, 16);
    end.port = ntohs(in6.sin6_port);
    return end;
  }
  return std::nullopt;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6). The kernel prints each
// 32-bit word of the address as the number its bytes form in memory, so the word
// read back and stored the same way gives the original bytes on any machine.
std::optional<TEndPoint> ParseEndPoint(const QByteArray &text) {
  const qsizetype colon = text.indexOf(':');
  if (colon != 8 && colon != 32)
    return std::nullopt;
  bool ok = false;
  const unsigned port = text.mid(colon + 1).toUInt(&ok, 16);
  if (!ok || port > 65535)
    return std::nullopt;
  unsigned char bytes[16];
  for (qsizetype word = 0; word < colon / 8; ++word) {
    const quint32 value = text.mid(word * 8, 8).toUInt(&ok, 16);
    if (!ok)
      return std::nullopt;
    std::memcpy(bytes + word * 4, &value, 4);
  }
  if (colon == 8)
    return MappedV4(bytes, port);
  TEndPoint end;
  std::memcpy(end.address.data(), bytes, 16);
  end.port = port;
  return end;
}

constexpr int kStateTimeWait = 0x06;
constexpr int kStateListen = 0x0A;
} // namespace

std::optional<uid_t> TTcpPeerOwner::FindInTable(const QByteArray &table, const sockaddr_storage &local,
                                                const sockaddr_storage &remote) {
  const std::optional<TEndPoint> wantLocal = FromSockaddr(local);
  const std::optional<TEndPoint> wantRemote = FromSockaddr(remote);
  if (!wantLocal || !wantRemote)
    return std::nullopt;
  // Columns: sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
  for (const QByteArray &line : table.split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 8 || !fields[0].endsWith(':'))
      continue;
    bool ok = false;
    const int state = fields[3].toInt(&ok, 16);
    if (!ok || state == kStateTimeWait || state == kStateListen)
      continue;
    const std::optional<TEndPoint> entryLocal = ParseEndPoint(fields[1]);
    const std::optional<TEndPoint> entryRemote = ParseEndPoint(fields[2]);
    if (!entryLocal || !entryRemote || *entryLocal != *wantLocal || *entryRemote != *wantRemote)
      continue;
    const uint uid = fields[7].toUInt(&ok);
    if (ok)
      return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

std::optional<uid_t> TTcpPeerOwner::Of(int connectedFd) {
  sockaddr_storage self{}, peer{};
  socklen_t selfLength = sizeof self, peerLength = sizeof peer;
  if (::getsockname(connectedFd, reinterpret_cast<sockaddr *>(&self), &selfLength) != 0 ||
      ::getpeername(connectedFd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
    return std::nullopt;
  // The peer's socket sees the pair the other way round.
  for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
      continue;
    if (const std::optional<uid_t> uid = FindInTable(file.readAll(), peer, self))
      return uid;
  }
  return std::nullopt;
}
