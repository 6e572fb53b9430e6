#pragma once

// Owners of libssh sessions and channels, so that every path out of a function
// frees them.

#include <memory>

struct ssh_session_struct;
struct ssh_channel_struct;

namespace Ssh {
// Disconnects a connected session and frees it.
void FreeSession(ssh_session_struct *session);
// Closes an open channel and frees it.
void FreeChannel(ssh_channel_struct *channel);

struct TSessionFree {
  void operator()(ssh_session_struct *session) const { FreeSession(session); }
};
struct TChannelFree {
  void operator()(ssh_channel_struct *channel) const { FreeChannel(channel); }
};
using TSession = std::unique_ptr<ssh_session_struct, TSessionFree>;
using TChannel = std::unique_ptr<ssh_channel_struct, TChannelFree>;
} // namespace Ssh
