#include "db/SSHConnection.h"

#include "db/SSHForwarder.h"
#include "db/SSHLog.h"
#include "log/Logger.h"
#include "util/Console.h"
#include "util/Exception.h"
#include "util/Folders.h"

#include <libssh/libssh.h>

#include <QScopeGuard>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
TSSHHostKeyHandler &DefaultHostKeyHandler() {
  static TSSHHostKeyHandler handler;
  return handler;
}

// Frees a libssh key when it goes out of scope.
struct TKeyHolder {
  ssh_key key = nullptr;
  ~TKeyHolder() { ssh_key_free(key); }
};

// Reads one length-prefixed field of an SSH public key blob.
bool ReadBlobField(const QByteArray &blob, qsizetype &pos, QByteArray &field) {
  if (pos + 4 > blob.size())
    return false;
  const auto *p = reinterpret_cast<const uchar *>(blob.constData() + pos);
  const quint32 len = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
  pos += 4;
  if (pos + qsizetype(len) > blob.size())
    return false;
  field = blob.mid(pos, len);
  pos += len;
  return true;
}

int IntegerBits(QByteArray value) {
  while (!value.isEmpty() && value.at(0) == '\0')
    value.remove(0, 1);
  if (value.isEmpty())
    return 0;
  int bits = static_cast<int>(value.size()) * 8;
  for (uchar top = static_cast<uchar>(value.at(0)); !(top & 0x80); top <<= 1)
    --bits;
  return bits;
}

// The size of the key in bits: the modulus of RSA, the prime of DSA, the curve otherwise.
int KeyBits(ssh_key key) {
  const QString type = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
  if (type == QLatin1String("ssh-ed25519"))
    return 256;
  if (type.startsWith(QLatin1String("ecdsa-sha2-nistp")))
    return type.mid(16).toInt();
  char *base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK)
    return 0;
  const QByteArray blob = QByteArray::fromBase64(QByteArray(base64));
  ssh_string_free_char(base64);
  qsizetype pos = 0;
  QByteArray field;
  if (!ReadBlobField(blob, pos, field)) // key type
    return 0;
  if (type == QLatin1String("ssh-rsa")) {
    QByteArray exponent, modulus;
    return ReadBlobField(blob, pos, exponent) && ReadBlobField(blob, pos, modulus) ? IntegerBits(modulus) : 0;
  }
  return ReadBlobField(blob, pos, field) ? IntegerBits(field) : 0;
}

QString Md5Fingerprint(ssh_key key) {
  unsigned char *hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_MD5, &hash, &length) != 0)
    return QString();
  const QByteArray bytes(reinterpret_cast<const char *>(hash), static_cast<qsizetype>(length));
  ssh_clean_pubkey_hash(&hash);
  return QString::fromLatin1(bytes.toHex(':'));
}
} // namespace

QString SSHHostKeyQuestion(const TSSHHostKeyInfo &info) {
  return QStringLiteral("The authenticity of server can not be verified.\r\n"
                        "Fingerprint for the key received from server: ") +
         info.Fingerprint + QStringLiteral(".\r\n") + QStringLiteral("Key length: ") +
         QString::number(info.Bits) + QStringLiteral(" bits.\r\n") +
         QStringLiteral("Are you sure you want to continue connecting?");
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() { Disconnect(); }

QString TSSHConnection::KnownHostsFile() { return GetAppDataFolder() + QStringLiteral("known_hosts"); }

TSSHConnection::TDefaultHostKeyHandlerScope::TDefaultHostKeyHandlerScope(TSSHHostKeyHandler handler)
    : THookScope(DefaultHostKeyHandler(), std::move(handler)) {}

// The worker owns the session while it runs, so its view of the session is asked.
bool TSSHConnection::IsConnected() const { return FSession && FForwarder && FForwarder->SessionAlive(); }

QString TSSHConnection::ForwardError() const { return FForwarder ? FForwarder->LastError() : QString(); }

int TSSHConnection::OpenChannelCount() const { return FForwarder ? FForwarder->OpenChannelCount() : 0; }

int TSSHConnection::RefusedPeerCount() const { return FForwarder ? FForwarder->RefusedPeerCount() : 0; }

QString TSSHConnection::TunnelName() const {
  return QStringLiteral("127.0.0.1:%1 -> %2:%3 via %4@%2:%5")
      .arg(LocalPort)
      .arg(Host)
      .arg(DestPort)
      .arg(User)
      .arg(Port);
}

void TSSHConnection::Disconnect() {
  if (FForwarder) {
    FForwarder->Stop();
    FForwarder.reset();
  }
  FSession.reset();
}

void TSSHConnection::OpenSession() {
  FSession.reset(ssh_new());
  if (!FSession)
    throw EGravelin(QStringLiteral("Cannot create an SSH session."));
  const QByteArray host = Host.toUtf8();
  const QByteArray user = User.toUtf8();
  const QByteArray knownHosts = KnownHostsFile().toUtf8();
  const unsigned int port = static_cast<unsigned int>(Port);
  const long timeout = TimeoutSeconds;
  const bool no = false;
  // The user's own ssh configuration must not change where or how the tunnel connects.
  ssh_options_set(FSession.get(), SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(FSession.get(), SSH_OPTIONS_HOST, host.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_PORT, &port);
  ssh_options_set(FSession.get(), SSH_OPTIONS_USER, user.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_TIMEOUT, &timeout);
  ssh_options_set(FSession.get(), SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData());

  if (ssh_connect(FSession.get()) != SSH_OK)
    throw EGravelin(QStringLiteral("Can not connect to SSH server %1:%2: %3")
                        .arg(Host)
                        .arg(Port)
                        .arg(QString::fromUtf8(ssh_get_error(FSession.get()))));
  CheckHostKey();
  Authenticate();
}

namespace {
QString AuthMethodNames(int methods) {
  QStringList names;
  if (methods & SSH_AUTH_METHOD_PUBLICKEY)
    names << QStringLiteral("publickey");
  if (methods & SSH_AUTH_METHOD_INTERACTIVE)
    names << QStringLiteral("keyboard-interactive");
  if (methods & SSH_AUTH_METHOD_HOSTBASED)
    names << QStringLiteral("hostbased");
  if (methods & SSH_AUTH_METHOD_GSSAPI_MIC)
    names << QStringLiteral("gssapi-with-mic");
  return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}
} // namespace

void TSSHConnection::Authenticate() {
  const auto failed = [this](const QString &reason) {
    return EGravelin(
        QStringLiteral("SSH authentication of user \"%1\" at %2 failed: %3").arg(User, Host, reason));
  };
  // The "none" request makes the server list the methods it accepts.
  const int none = ssh_userauth_none(FSession.get(), nullptr);
  if (none == SSH_AUTH_SUCCESS)
    return;
  if (none == SSH_AUTH_ERROR)
    throw failed(QString::fromUtf8(ssh_get_error(FSession.get())));
  const int methods = ssh_userauth_list(FSession.get(), nullptr);
  if (!(methods & SSH_AUTH_METHOD_PASSWORD))
    throw failed(QStringLiteral("the server does not accept password authentication (it offers: %1).")
                     .arg(AuthMethodNames(methods)));
  const QByteArray password = Password.toUtf8();
  const int auth = ssh_userauth_password(FSession.get(), nullptr, password.constData());
  if (auth != SSH_AUTH_SUCCESS)
    throw failed(auth == SSH_AUTH_DENIED ? QStringLiteral("wrong user name or password.")
                                         : QString::fromUtf8(ssh_get_error(FSession.get())));
}

void TSSHConnection::CheckHostKey() {
  const ssh_known_hosts_e state = ssh_session_is_known_server(FSession.get());
  if (state == SSH_KNOWN_HOSTS_OK)
    return;
  if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER)
    throw EGravelin(QStringLiteral("The host key of SSH server %1 has changed: it differs from the key "
                                   "stored in \"%2\". The connection is refused; remove that line only "
                                   "if the server's key was replaced on purpose.")
                        .arg(Host, KnownHostsFile()));
  if (state == SSH_KNOWN_HOSTS_ERROR)
    throw EGravelin(QStringLiteral("Can not check the host key of SSH server %1: %2")
                        .arg(Host, QString::fromUtf8(ssh_get_error(FSession.get()))));

  TKeyHolder key;
  if (ssh_get_server_publickey(FSession.get(), &key.key) != SSH_OK)
    throw EGravelin(QStringLiteral("SSH server %1 sent no host key.").arg(Host));
  TSSHHostKeyInfo info;
  info.Host = Host;
  info.Port = Port;
  info.KeyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key.key)));
  info.Fingerprint = Md5Fingerprint(key.key);
  info.Bits = KeyBits(key.key);
  const TSSHHostKeyHandler &handler = OnServerKey ? OnServerKey : DefaultHostKeyHandler();
  if (!handler)
    throw EGravelin(QStringLiteral("The host key of SSH server %1 is not known (%2 key, fingerprint %3). "
                                   "An unknown host key is never accepted without a window to ask in; "
                                   "log on through the tunnel once in window mode to accept it.")
                        .arg(Host, info.KeyType, info.Fingerprint));
  if (!handler(info))
    throw EGravelin(QStringLiteral("The host key of SSH server %1 was not accepted.").arg(Host));
  if (ssh_session_update_known_hosts(FSession.get()) != SSH_OK)
    throw EGravelin(QStringLiteral("Can not store the host key of SSH server %1 in \"%2\": %3")
                        .arg(Host, KnownHostsFile(), QString::fromUtf8(ssh_get_error(FSession.get()))));
  TLog::Global()->Info(
      QStringLiteral("Stored the host key of SSH server %1 (%2).").arg(Host, info.Fingerprint));
}

TUniqueFd TSSHConnection::OpenListener() {
  TUniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  if (!fd.valid())
    return fd;
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(LocalPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 16) != 0)
    fd.reset();
  return fd;
}

void TSSHConnection::Connect() {
  Disconnect();
  // A connect that fails half-way leaves nothing open.
  auto disconnectOnFailure = qScopeGuard([this] { Disconnect(); });
  OpenSession();
  // A port counts as taken when the bind test says so, or when another program
  // takes it between the test and our own bind.
  int port = LocalPort;
  TUniqueFd listenFd;
  for (int budget = PortSearchCount;; --budget, ++port) {
    if (port <= 65535 && !IsPortListening(port)) {
      const int saved = LocalPort;
      LocalPort = port;
      listenFd = OpenListener();
      if (listenFd.valid())
        break;
      LocalPort = saved;
    }
    if (budget <= 1)
      throw EGravelin(QStringLiteral("Can not use SSH tunneling: bind listen port error."));
  }
  TSSHForwardTarget target;
  target.DestHost = Host;
  target.DestPort = DestPort;
  target.TunnelName = TunnelName();
  target.KeepaliveSeconds = KeepaliveSeconds;
  target.ReplyDeadlineSeconds = ReplyDeadlineSeconds;
  FForwarder = std::make_unique<TSSHForwarder>(FSession.get(), std::move(listenFd), std::move(target));
  FForwarder->Start();
  disconnectOnFailure.dismiss();
  LogSSHTunnel(llInfo, QStringLiteral("SSH tunnel ") + TunnelName());
}
