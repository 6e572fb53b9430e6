/*
 * Frees libssh sessions and channels for the Ssh owner types, disconnecting or closing them first
 * only while they are still connected or open.
 */
#include "db/SSHHandle.h"

#include <libssh/libssh.h>

namespace Ssh {
void FreeSession(ssh_session_struct *session) {
  if (ssh_is_connected(session))
    ssh_disconnect(session);
  ssh_free(session);
}

void FreeChannel(ssh_channel_struct *channel) {
  if (ssh_channel_is_open(channel))
    ssh_channel_close(channel);
  ssh_channel_free(channel);
}
} // namespace Ssh
