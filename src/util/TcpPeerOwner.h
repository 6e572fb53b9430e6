#pragma once

#include <QByteArray>

#include <optional>

#include <sys/socket.h>
#include <sys/types.h>

// Finds the local user that owns the other end of a TCP connection made on this
// machine. The kernel's TCP tables (/proc/net/tcp and /proc/net/tcp6) list every
// socket with its address pair and owner; the peer's socket is the one whose
// local end is our remote end and whose remote end is our local end.
class TTcpPeerOwner {
public:
  // The owner of the socket at the far end of connectedFd; empty when that socket
  // is not on this machine (or is gone already).
  static std::optional<uid_t> Of(int connectedFd);

  // Looks the socket with the given local and remote ends up in the text of one
  // table (the format of /proc/net/tcp or tcp6). IPv4 ends also match their
  // IPv4-mapped form in tcp6. Listening and TIME_WAIT entries never match.
  static std::optional<uid_t> FindInTable(const QByteArray &table, const sockaddr_storage &local,
                                          const sockaddr_storage &remote);
};
