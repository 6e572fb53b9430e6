/*
 * Tests TTcpPeerOwner against text laid out like the kernel's TCP socket tables and against real
 * loopback connections. Helpers build sockaddr_storage end points, print them in the table's
 * hexadecimal form and join them into rows under kHeader, so FindInTable can be fed tables whose
 * answer is known. TLoopbackPair opens a real IPv4 listener and connects an IPv4 or IPv6 client to
 * it. Of is then asked who owns each end of that connection.
 */
#include "util/TcpPeerOwner.h"
#include "util/UniqueFd.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Builds an IPv4 end point. The storage is value-initialised, so every byte the address does not
// use is zero, and the port is put into network byte order.
sockaddr_storage V4(const char *address, unsigned port) {
  sockaddr_storage storage{};
  auto &in = reinterpret_cast<sockaddr_in &>(storage);
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &in.sin_addr);
  return storage;
}

// Builds an IPv6 end point in the same way; the cases use it for IPv4-mapped addresses such as
// ::ffff:127.0.0.1.
sockaddr_storage V6(const char *address, unsigned port) {
  sockaddr_storage storage{};
  auto &in6 = reinterpret_cast<sockaddr_in6 &>(storage);
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET6, address, &in6.sin6_addr);
  return storage;
}

// An end point as the kernel prints it: each 32-bit word of the address as the
// number its bytes form in memory, then the port.
QByteArray Printed(const sockaddr_storage &addr) {
  const unsigned char *bytes;
  int words;
  unsigned port;
  if (addr.ss_family == AF_INET) {
    const auto &in = reinterpret_cast<const sockaddr_in &>(addr);
    bytes = reinterpret_cast<const unsigned char *>(&in.sin_addr);
    words = 1;
    port = ntohs(in.sin_port);
  } else {
    const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(addr);
    bytes = reinterpret_cast<const unsigned char *>(&in6.sin6_addr);
    words = 4;
    port = ntohs(in6.sin6_port);
  }
  QByteArray text;
  for (int i = 0; i < words; ++i) {
    quint32 word;
    std::memcpy(&word, bytes + 4 * i, 4);
    text += QByteArray::number(word, 16).toUpper().rightJustified(8, '0');
  }
  return text + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

// One table line: the slot, the local and remote ends, the state code and the uid. The other
// columns are fixed filler, so only the ends, the state and the uid differ between rows.
QByteArray Row(int slot, const sockaddr_storage &local, const sockaddr_storage &remote, const char *state,
               const char *uid) {
  return "   " + QByteArray::number(slot) + ": " + Printed(local) + ' ' + Printed(remote) + ' ' + state +
         " 00000000:00000000 00:00000000 00000000 " + uid +
         "        0 123456 1 0000000000000000 20 4 30 10 -1\n";
}

const QByteArray kHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";

// A loopback TCP connection of this process: the listener's accepted end and the client.
struct TLoopbackPair {
  TUniqueFd listener, client, accepted;
  explicit TLoopbackPair(int clientFamily) {
    listener.reset(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // The address keeps port 0, so bind takes a free port and getsockname reads back which one.
    // Any failure returns early and leaves accepted invalid, which the test asserts.
    if (::bind(listener.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener.get(), 4) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr *>(&addr), &length) != 0)
      return;
    client.reset(::socket(clientFamily, SOCK_STREAM, 0));
    if (clientFamily == AF_INET) {
      if (::connect(client.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return;
    } else {
      // An IPv6 socket reaching the IPv4 listener through its IPv4-mapped address.
      sockaddr_in6 mapped{};
      mapped.sin6_family = AF_INET6;
      mapped.sin6_port = addr.sin_port;
      ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
      if (::connect(client.get(), reinterpret_cast<sockaddr *>(&mapped), sizeof mapped) != 0)
        return;
    }
    // The connection is already queued by the time connect returns, so accept takes it at once.
    accepted.reset(::accept(listener.get(), nullptr, nullptr));
  }
};
} // namespace

// Going by the cases, a row is the peer when its local end equals the second argument and its
// remote end the third. A listening row (0A) gives no owner, and neither does a time-wait row
// (06), which carries uid 0. A close-wait row (08) still counts. A tcp6 row with IPv4-mapped ends
// matches the plain IPv4 ends, and unparsable lines are passed over.
TEST(TcpPeerOwner, FindsTheSocketWhoseEndsAreSwapped) {
  const sockaddr_storage client = V4("127.0.0.1", 40001);
  const sockaddr_storage server = V4("127.0.0.1", 4217);
  const sockaddr_storage other = V4("127.0.0.1", 40002);
  const sockaddr_storage mappedClient = V6("::ffff:127.0.0.1", 40001);
  struct TCase {
    const char *name;
    QByteArray rows;
    std::optional<uid_t> owner;
  };
  const TCase cases[] = {
      {"established peer", Row(0, server, client, "01", "0") + Row(1, client, server, "01", "1001"), 1001},
      {"our own end is not the peer", Row(0, server, client, "01", "0"), std::nullopt},
      {"another port", Row(0, other, server, "01", "1001"), std::nullopt},
      {"listening entry", Row(0, client, server, "0A", "1001"), std::nullopt},
      {"time-wait entry (owned by nobody)", Row(0, client, server, "06", "0"), std::nullopt},
      {"closing peer still counts", Row(0, client, server, "08", "1002"), 1002},
      {"IPv4-mapped peer in tcp6", Row(0, mappedClient, V6("::ffff:127.0.0.1", 4217), "01", "1003"), 1003},
      {"broken lines are skipped",
       "garbage\n  7: 0100:1 2 01 x x x 5\n" + Row(1, client, server, "01", "1004"), 1004},
  };
  // Each table starts with kHeader, as the real one does.
  for (const TCase &c : cases)
    EXPECT_EQ(TTcpPeerOwner::FindInTable(kHeader + c.rows, client, server), c.owner) << c.name;
}

TEST(TcpPeerOwner, OwnerOfARealLoopbackConnectionIsThisUser) {
  // Both client families reach the same IPv4 listener. Of must therefore resolve an IPv4 socket
  // and an IPv6 socket whose ends are IPv4-mapped.
  for (const int family : {AF_INET, AF_INET6}) {
    TLoopbackPair pair(family);
    ASSERT_TRUE(pair.accepted.valid()) << "family " << family;
    EXPECT_EQ(TTcpPeerOwner::Of(pair.accepted.get()), ::geteuid()) << "family " << family;
    EXPECT_EQ(TTcpPeerOwner::Of(pair.client.get()), ::geteuid()) << "family " << family;
  }
  // An invalid descriptor yields no owner rather than a uid.
  EXPECT_EQ(TTcpPeerOwner::Of(-1), std::nullopt);
}
