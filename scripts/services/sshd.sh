#!/usr/bin/env bash
# Starts OpenSSH's sshd on a loopback port for the SSH tunnel tests, with its own
# configuration and host key under $GRAVELIN_TEST_DIR/sshd and a test account that
# logs on with a password or with the test key pair (client_ed25519, no passphrase;
# tests copy it and give the copy a passphrase or an agent) and may forward TCP
# ports. Idempotent; run as root.
# Appends GRAVELIN_SSH_HOST/PORT/USER/PASSWORD/KEY to "$GRAVELIN_TEST_DIR/env.sh".
set -euo pipefail

: "${GRAVELIN_TEST_DIR:?GRAVELIN_TEST_DIR is not set}"
SSH_DIR="$GRAVELIN_TEST_DIR/sshd"
SSH_HOST=127.0.0.1
SSH_PORT=${GRAVELIN_SSH_PORT:-22422}
SSH_USER=${GRAVELIN_SSH_USER:-gravtunnel}
SSHD=/usr/sbin/sshd

mkdir -p "$SSH_DIR"
chmod 0755 "$SSH_DIR"

if [ ! -x "$SSHD" ]; then
  echo "sshd.sh: $SSHD is missing (install openssh-server)" >&2
  exit 1
fi

# The test account: no login shell is needed for port forwarding.
if ! id -u "$SSH_USER" >/dev/null 2>&1; then
  useradd --create-home --shell /usr/sbin/nologin "$SSH_USER"
fi
if [ ! -s "$SSH_DIR/password" ]; then
  (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20 > "$SSH_DIR/password")
fi
SSH_PASSWORD=$(cat "$SSH_DIR/password")
echo "$SSH_USER:$SSH_PASSWORD" | chpasswd

if [ ! -s "$SSH_DIR/ssh_host_ed25519_key" ]; then
  ssh-keygen -q -t ed25519 -N '' -f "$SSH_DIR/ssh_host_ed25519_key"
fi

# The account's one authorized key. Tests read the private half (root only).
if [ ! -s "$SSH_DIR/client_ed25519" ]; then
  ssh-keygen -q -t ed25519 -N '' -C gravelin-test-client -f "$SSH_DIR/client_ed25519"
fi
SSH_HOME=$(getent passwd "$SSH_USER" | cut -d: -f6)
install -d -m 0700 -o "$SSH_USER" -g "$(id -gn "$SSH_USER")" "$SSH_HOME/.ssh"
install -m 0600 -o "$SSH_USER" -g "$(id -gn "$SSH_USER")" "$SSH_DIR/client_ed25519.pub" \
  "$SSH_HOME/.ssh/authorized_keys"

cat > "$SSH_DIR/sshd_config" <<CONF
Port $SSH_PORT
ListenAddress $SSH_HOST
HostKey $SSH_DIR/ssh_host_ed25519_key
PidFile $SSH_DIR/sshd.pid
UsePAM no
PermitRootLogin no
PubkeyAuthentication yes
AuthorizedKeysFile .ssh/authorized_keys
KbdInteractiveAuthentication no
PasswordAuthentication yes
PermitEmptyPasswords no
AllowUsers $SSH_USER
AllowTcpForwarding yes
PermitOpen any
GatewayPorts no
X11Forwarding no
PermitTTY no
MaxStartups 50:30:100
LogLevel VERBOSE
Subsystem sftp internal-sftp
CONF

mkdir -p /run/sshd
chmod 0755 /run/sshd
"$SSHD" -t -f "$SSH_DIR/sshd_config"

running=no
if [ -s "$SSH_DIR/sshd.pid" ] && kill -0 "$(cat "$SSH_DIR/sshd.pid")" 2>/dev/null; then
  running=yes
  # A configuration written again is picked up without a restart.
  kill -HUP "$(cat "$SSH_DIR/sshd.pid")"
fi
if [ "$running" = no ]; then
  rm -f "$SSH_DIR/sshd.pid"
  "$SSHD" -f "$SSH_DIR/sshd_config" -E "$SSH_DIR/sshd.log"
fi

# Another program on the port would answer below although our sshd did not start.
for _ in $(seq 1 50); do
  [ -s "$SSH_DIR/sshd.pid" ] && kill -0 "$(cat "$SSH_DIR/sshd.pid")" 2>/dev/null && break
  sleep 0.1
done
if ! { [ -s "$SSH_DIR/sshd.pid" ] && kill -0 "$(cat "$SSH_DIR/sshd.pid")" 2>/dev/null; }; then
  echo "sshd.sh: sshd did not start (see $SSH_DIR/sshd.log)" >&2
  tail -5 "$SSH_DIR/sshd.log" >&2 || true
  exit 1
fi

for _ in $(seq 1 50); do
  if (exec 3<>"/dev/tcp/$SSH_HOST/$SSH_PORT") 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if ! (exec 3<>"/dev/tcp/$SSH_HOST/$SSH_PORT") 2>/dev/null; then
  echo "sshd.sh: sshd does not answer on $SSH_HOST:$SSH_PORT (see $SSH_DIR/sshd.log)" >&2
  exit 1
fi

{
  echo "export GRAVELIN_SSH_HOST=$SSH_HOST"
  echo "export GRAVELIN_SSH_PORT=$SSH_PORT"
  echo "export GRAVELIN_SSH_USER=$SSH_USER"
  echo "export GRAVELIN_SSH_PASSWORD='$SSH_PASSWORD'"
  echo "export GRAVELIN_SSH_KEY=$SSH_DIR/client_ed25519"
} >> "$GRAVELIN_TEST_DIR/env.sh"
echo "sshd.sh: sshd on $SSH_HOST:$SSH_PORT, account $SSH_USER"
