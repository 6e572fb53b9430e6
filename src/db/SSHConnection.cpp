/*
 * Opens an SSH session with libssh and keeps a local TCP port forwarded through it to a
 * destination port. OpenSession resolves host, port, user and keys through the user's ssh
 * configuration, connects, checks the server's host key against three known_hosts files and only
 * then authenticates by password, key files or agent. Connect follows with a loopback listener on
 * the first free port from LocalPort and hands session and listener to a TSSHForwarder worker;
 * Test instead opens one forwarding channel and closes everything again. Disconnect stops the
 * forwarder before releasing the session it uses.
 */
#include "db/SSHConnection.h"

#include "db/SSHForwarder.h"
#include "db/SSHLog.h"
#include "db/SSHUserConfig.h"
#include "log/Logger.h"
#include "util/Console.h"
#include "util/Exception.h"
#include "util/Folders.h"

#include <libssh/libssh.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Handler used when a connection has no OnServerKey; it is empty until a
// TDefaultHostKeyHandlerScope passes it, with a new handler, to THookScope.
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
  // A field is a 4-byte big-endian length and that many bytes: 00 00 00 07 followed by "ssh-rsa"
  // yields the 7-byte type and moves pos 11 bytes on. A truncated length or body returns false,
  // and pos may by then have moved past the length.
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

// Leading zero bytes (the sign padding of an SSH mpint) are dropped before counting. Example: 0x00
// then 256 bytes whose first is 0x80 leaves 256 bytes, 2048 bits; a first byte of 0x1F would take
// off 3 more. An empty or all-zero value gives 0.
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
  // ED25519 is fixed at 256, and ECDSA takes the number after "ecdsa-sha2-nistp", so
  // "ecdsa-sha2-nistp384" gives 384. RSA and DSA are measured from the exported public blob, whose
  // first field, the key type, is skipped; any export or parse failure gives 0.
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
    // The RSA blob holds the exponent before the modulus.
    return ReadBlobField(blob, pos, exponent) && ReadBlobField(blob, pos, modulus) ? IntegerBits(modulus) : 0;
  }
  // For the remaining types the first number after the type is measured, which for DSA is the
  // prime p.
  return ReadBlobField(blob, pos, field) ? IntegerBits(field) : 0;
}

// Hashes the decoded public key blob through SSHFingerprintOfBlob; empty when the export fails.
QString KeyFingerprint(ssh_key key) {
  char *base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK)
    return QString();
  const QByteArray blob = QByteArray::fromBase64(QByteArray(base64));
  ssh_string_free_char(base64);
  return SSHFingerprintOfBlob(blob);
}

QString LibError(ssh_session session) { return QString::fromUtf8(ssh_get_error(session)); }

// A private key file as OpenSSH takes it: a regular file that no one but its owner
// may read or write. Raises the reason otherwise.
void CheckPrivateKeyFile(const QString &file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0)
    throw EGravelin(
        QStringLiteral("Can not use the private key file \"%1\": %2.").arg(file, qt_error_string(errno)));
  if (!S_ISREG(st.st_mode))
    throw EGravelin(
        QStringLiteral("Can not use the private key file \"%1\": it is not a regular file.").arg(file));
  // Any group or other permission bit refuses the file: mode 0644 is refused and shown as "0644",
  // while 0600 or 0400 passes.
  if ((st.st_mode & 077) != 0)
    throw EGravelin(
        QStringLiteral("The private key file \"%1\" is refused: it is open to group or others "
                       "(mode %2). A private key must be accessible by its owner alone, as "
                       "OpenSSH requires; make it private with \"chmod 600\".")
            .arg(file, QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0'))));
}

// The known-hosts name of a server: "host", or "[host]:port" off port 22.
QString KnownHostsName(const QString &host, int port) {
  const QString name = host.toLower();
  // Port 0 counts as the default. Example: host "Srv" at port 2222 gives "[srv]:2222"; at port 22
  // it gives "srv".
  return port == 22 || port == 0 ? name : QStringLiteral("[%1]:%2").arg(name).arg(port);
}

// What the known-hosts files hold for a server's key.
struct TKnownKeyLookup {
  bool Trusted = false;
  // The file in which the offered key was found.
  QString TrustedIn;
  QString ChangedIn;         // a file holding another key of the same type
  QString StoredFingerprint; // that key's
};

// Scans one known_hosts file for the offered key under the given name, adding to result. A missing
// or unreadable file adds nothing, and once Trusted is set no further lines are read, here or in
// later files. Only the first same-type mismatch is kept, and entries of other key types are
// ignored, since a server may hold keys of several types.
void LookUpKnownKey(const QString &file, const QByteArray &name, ssh_key offered, TKnownKeyLookup &result) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
    return;
  while (!in.atEnd() && !result.Trusted) {
    const QByteArray line = in.readLine(64 * 1024).trimmed();
    // Comments, and lines with a marker (@cert-authority, @revoked), which name no
    // plain host key.
    if (line.isEmpty() || line.startsWith('#') || line.startsWith('@'))
      continue;
    ssh_knownhosts_entry *entry = nullptr;
    // Lines that do not parse, or give no entry for this name, are skipped.
    if (ssh_known_hosts_parse_line(name.constData(), line.constData(), &entry) != SSH_OK || !entry)
      continue;
    if (ssh_key_cmp(entry->publickey, offered, SSH_KEY_CMP_PUBLIC) == 0) {
      result.Trusted = true;
      result.TrustedIn = file;
    } else if (ssh_key_type(entry->publickey) == ssh_key_type(offered) && result.ChangedIn.isEmpty()) {
      result.ChangedIn = file;
      result.StoredFingerprint = KeyFingerprint(entry->publickey);
    }
    ssh_knownhosts_entry_free(entry);
  }
}
} // namespace

// Short label for messages; unknown types are shown upper-cased.
QString SSHKeyTypeLabel(const QString &keyType) {
  if (keyType == QLatin1String("ssh-ed25519"))
    return QStringLiteral("ED25519");
  if (keyType == QLatin1String("ssh-rsa"))
    return QStringLiteral("RSA");
  if (keyType == QLatin1String("ssh-dss"))
    return QStringLiteral("DSA");
  if (keyType.startsWith(QLatin1String("ecdsa-")))
    return QStringLiteral("ECDSA");
  return keyType.toUpper();
}

QString SSHFingerprintOfBlob(const QByteArray &blob) {
  // An empty blob gives an empty string rather than a hash of nothing.
  if (blob.isEmpty())
    return QString();
  const QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
  // Unpadded base64 of the SHA-256 digest after "SHA256:", the form OpenSSH shows.
  return QStringLiteral("SHA256:") +
         QString::fromLatin1(digest.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

QString SSHHostKeyQuestion(const TSSHHostKeyInfo &info) {
  // The port is named only when it is not 22; lines are separated by CR LF.
  const QString server =
      info.Port == 22 ? info.Host : QStringLiteral("%1 (port %2)").arg(info.Host).arg(info.Port);
  return QStringLiteral("The authenticity of SSH server %1 can not be verified.\r\n").arg(server) +
         QStringLiteral("Its %1 key fingerprint is %2.\r\n")
             .arg(SSHKeyTypeLabel(info.KeyType), info.Fingerprint) +
         QStringLiteral("Key length: ") + QString::number(info.Bits) + QStringLiteral(" bits.\r\n") +
         QStringLiteral("Are you sure you want to continue connecting?");
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() { Disconnect(); }

// The program's own known_hosts file, to which accepted keys are written.
QString TSSHConnection::KnownHostsFile() { return GetAppDataFolder() + QStringLiteral("known_hosts"); }

TSSHConnection::TDefaultHostKeyHandlerScope::TDefaultHostKeyHandlerScope(TSSHHostKeyHandler handler)
    : THookScope(DefaultHostKeyHandler(), std::move(handler)) {}

// The worker owns the session while it runs, so its view of the session is asked.
bool TSSHConnection::IsConnected() const { return FSession && FForwarder && FForwarder->SessionAlive(); }

// Without a forwarder there is no worker to ask: an empty error and zero counts.
QString TSSHConnection::ForwardError() const { return FForwarder ? FForwarder->LastError() : QString(); }

int TSSHConnection::OpenChannelCount() const { return FForwarder ? FForwarder->OpenChannelCount() : 0; }

int TSSHConnection::RefusedPeerCount() const { return FForwarder ? FForwarder->RefusedPeerCount() : 0; }

QString TSSHConnection::TunnelName() const {
  return QStringLiteral("127.0.0.1:%1 -> %2:%3 via %4@%2:%5")
      .arg(LocalPort)
      .arg(TargetHost())
      .arg(DestPort)
      .arg(TargetUser())
      .arg(TargetPort());
}

void TSSHConnection::Disconnect() {
  // The forwarder works on the raw session pointer it was given in Connect, so it is stopped and
  // destroyed before the session is released.
  if (FForwarder) {
    FForwarder->Stop();
    FForwarder.reset();
  }
  FSession.reset();
}

void TSSHConnection::OpenSession() {
  // The user's own ssh set-up names the real host, port, user and keys of an alias;
  // what the logon itself gives counts first, as on ssh's command line (the port 22
  // and an empty user count as not given).
  const TSSHHostConfig config = TSSHUserConfig::Resolve(Host, User);
  FTargetHost = config.HostName;
  // Example with DefaultPort 22: a logon port of 2222 wins; a logon port of 22 or 0 yields to a
  // config Port of 2200; with neither, 22 is used.
  FTargetPort = Port > 0 && Port != TSSHConnectionOption::DefaultPort ? Port
                : config.Port > 0                                     ? config.Port
                                                                      : TSSHConnectionOption::DefaultPort;
  // A non-empty logon user wins over the config's; with neither, OpenSession raises before any
  // network work.
  FTargetUser = !User.isEmpty() ? User : config.User;
  FIdentityFiles = config.IdentityFiles;
  if (FTargetUser.isEmpty())
    throw EGravelin(
        QStringLiteral("No user for SSH server %1: enter one, or name it with \"User\" in \"%2\".")
            .arg(Host, TSSHUserConfig::ConfigFile()));

  FSession.reset(ssh_new());
  if (!FSession)
    throw EGravelin(QStringLiteral("Cannot create an SSH session."));
  const QByteArray host = FTargetHost.toUtf8();
  const QByteArray user = FTargetUser.toUtf8();
  const QByteArray knownHosts = KnownHostsFile().toUtf8();
  const QByteArray userKnownHosts = TSSHUserConfig::KnownHostsFile().toUtf8();
  const QByteArray sshDir = TSSHUserConfig::Folder().toUtf8();
  const unsigned int port = static_cast<unsigned int>(FTargetPort);
  const long timeout = TimeoutSeconds;
  const bool no = false;
  // The user's ssh configuration was read above, for the few settings the tunnel
  // takes from it; libssh must not apply the rest (a ProxyCommand, other files).
  ssh_options_set(FSession.get(), SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(FSession.get(), SSH_OPTIONS_SSH_DIR, sshDir.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_HOST, host.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_PORT, &port);
  ssh_options_set(FSession.get(), SSH_OPTIONS_USER, user.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_TIMEOUT, &timeout);
  // New keys go to the program's file; libssh prefers the key types both files hold.
  ssh_options_set(FSession.get(), SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
  ssh_options_set(FSession.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, userKnownHosts.constData());

  // A failure here leaves FSession set; the scope guards of Connect and Test release it.
  if (ssh_connect(FSession.get()) != SSH_OK)
    throw EGravelin(QStringLiteral("Can not connect to SSH server %1:%2: %3")
                        .arg(FTargetHost)
                        .arg(FTargetPort)
                        .arg(LibError(FSession.get())));
  // The host key is settled before Authenticate, so no password or key signature goes to a server
  // whose key was not accepted.
  CheckHostKey();
  Authenticate();
}

namespace {
// Names the bits of a libssh method mask; 0 gives "none".
QString AuthMethodNames(int methods) {
  QStringList names;
  if (methods & SSH_AUTH_METHOD_PASSWORD)
    names << QStringLiteral("password");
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

EGravelin TSSHConnection::AuthFailed(const QString &reason) const {
  return EGravelin(QStringLiteral("SSH authentication of user \"%1\" at %2 failed: %3")
                       .arg(TargetUser(), TargetHost(), reason));
}

void TSSHConnection::Authenticate() {
  // The "none" request makes the server list the methods it accepts.
  const int none = ssh_userauth_none(FSession.get(), nullptr);
  // Success here means the server asks for no authentication at all.
  if (none == SSH_AUTH_SUCCESS)
    return;
  if (none == SSH_AUTH_ERROR)
    throw AuthFailed(LibError(FSession.get()));
  // A denied or partial "none" leaves the accepted methods for the choice below; any AuthMethod
  // other than key file or agent uses the password.
  const int methods = ssh_userauth_list(FSession.get(), nullptr);
  if (AuthMethod == samKeyFile)
    return AuthenticateWithKeyFiles(methods);
  if (AuthMethod == samAgent)
    return AuthenticateWithAgent(methods);
  if (!(methods & SSH_AUTH_METHOD_PASSWORD))
    throw AuthFailed(QStringLiteral("the server does not accept password authentication (it offers: %1).")
                         .arg(AuthMethodNames(methods)));
  const QByteArray password = Password.toUtf8();
  const int auth = ssh_userauth_password(FSession.get(), nullptr, password.constData());
  // A denial is reported as a wrong name or password; other results carry the libssh error text.
  if (auth != SSH_AUTH_SUCCESS)
    throw AuthFailed(auth == SSH_AUTH_DENIED ? QStringLiteral("wrong user name or password.")
                                             : LibError(FSession.get()));
}

void TSSHConnection::AuthenticateWithKeyFiles(int methods) {
  if (!(methods & SSH_AUTH_METHOD_PUBLICKEY))
    throw AuthFailed(QStringLiteral("the server does not accept key authentication (it offers: %1).")
                         .arg(AuthMethodNames(methods)));
  // A key the logon names is the only one tried; without one, the config's keys,
  // else those of the user's default names that exist.
  QStringList files;
  // A KeyFile given in the logon goes through ExpandHome and is tried alone, even when the config
  // names identity files.
  if (!KeyFile.trimmed().isEmpty()) {
    files << TSSHUserConfig::ExpandHome(KeyFile.trimmed());
  } else if (!FIdentityFiles.isEmpty()) {
    files = FIdentityFiles;
  } else {
    for (const QString &file : TSSHUserConfig::DefaultIdentityFiles())
      if (QFileInfo::exists(file))
        files << file;
  }
  // Only the default names that exist are tried, so with no files at all the message lists every
  // default that was checked.
  if (files.isEmpty())
    throw AuthFailed(QStringLiteral("no private key file is named, and none of %1 exists.")
                         .arg(TSSHUserConfig::DefaultIdentityFiles().join(QStringLiteral(", "))));
  QStringList refused;
  for (const QString &file : std::as_const(files)) {
    // The permission check raises, so one exposed key file ends the whole attempt even when later
    // candidates would pass.
    CheckPrivateKeyFile(file);
    TKeyHolder key;
    const QByteArray name = QFile::encodeName(file);
    const QByteArray passphrase = Passphrase.toUtf8();
    // An unreadable key also ends the attempt instead of moving to the next file; an empty
    // Passphrase is passed as null.
    if (ssh_pki_import_privkey_file(name.constData(), Passphrase.isEmpty() ? nullptr : passphrase.constData(),
                                    nullptr, nullptr, &key.key) != SSH_OK)
      throw AuthFailed(
          QStringLiteral("can not read the private key file \"%1\": %2")
              .arg(file, Passphrase.isEmpty()
                             ? QStringLiteral("it needs a passphrase, or it holds no private key.")
                             : QStringLiteral("wrong passphrase, or it holds no private key.")));
    const int auth = ssh_userauth_publickey(FSession.get(), nullptr, key.key);
    if (auth == SSH_AUTH_SUCCESS)
      return;
    // Denied and partial both count as this key refused and move on to the next file; a partial
    // success is not followed by a second method.
    if (auth != SSH_AUTH_DENIED && auth != SSH_AUTH_PARTIAL)
      throw AuthFailed(LibError(FSession.get()));
    // Refused keys are collected with their fingerprints for the final message.
    refused << QStringLiteral("\"%1\" (%2)").arg(file, KeyFingerprint(key.key));
  }
  throw AuthFailed(
      QStringLiteral("the server does not accept the key %1.").arg(refused.join(QStringLiteral(", "))));
}

void TSSHConnection::AuthenticateWithAgent(int methods) {
  if (!(methods & SSH_AUTH_METHOD_PUBLICKEY))
    throw AuthFailed(QStringLiteral("the server does not accept key authentication (it offers: %1).")
                         .arg(AuthMethodNames(methods)));
  // An unset SSH_AUTH_SOCK is reported up front, before libssh is asked.
  if (qEnvironmentVariable("SSH_AUTH_SOCK").isEmpty())
    throw AuthFailed(QStringLiteral("no SSH agent is running for this session (SSH_AUTH_SOCK is not set)."));
  const int auth = ssh_userauth_agent(FSession.get(), nullptr);
  if (auth == SSH_AUTH_SUCCESS)
    return;
  if (auth == SSH_AUTH_DENIED || auth == SSH_AUTH_PARTIAL)
    throw AuthFailed(QStringLiteral("the server accepts none of the SSH agent's keys."));
  throw AuthFailed(QStringLiteral("the SSH agent could not be used: ") + LibError(FSession.get()));
}

void TSSHConnection::CheckHostKey() {
  TKeyHolder key;
  // Every path below returns, raises or stores the key; the holder frees the key on each of them.
  if (ssh_get_server_publickey(FSession.get(), &key.key) != SSH_OK)
    throw EGravelin(QStringLiteral("SSH server %1 sent no host key.").arg(FTargetHost));
  TSSHHostKeyInfo info;
  info.Host = FTargetHost;
  info.Port = FTargetPort;
  info.KeyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key.key)));
  info.Fingerprint = KeyFingerprint(key.key);
  info.Bits = KeyBits(key.key);

  // The program's own store first, then the keys the user trusts for ssh itself.
  const QByteArray name = KnownHostsName(FTargetHost, FTargetPort).toUtf8();
  TKnownKeyLookup known;
  // A match in any file trusts the key, even when an earlier file held a different key of that
  // type.
  for (const QString &file :
       {KnownHostsFile(), TSSHUserConfig::KnownHostsFile(), QStringLiteral("/etc/ssh/ssh_known_hosts")})
    LookUpKnownKey(file, name, key.key, known);
  if (known.Trusted)
    return;
  // A changed key is refused outright, before any handler is asked, so not even a window can
  // accept it.
  if (!known.ChangedIn.isEmpty())
    throw EGravelin(QStringLiteral("The host key of SSH server %1 has changed: \"%2\" holds the %3 key %4, "
                                   "the server offers %5. The connection is refused; remove that line only "
                                   "if the server's key was replaced on purpose.")
                        .arg(FTargetHost, known.ChangedIn, SSHKeyTypeLabel(info.KeyType),
                             known.StoredFingerprint, info.Fingerprint));

  // OnServerKey overrides the process-wide default; when both are empty no question can be asked
  // and the key is refused.
  const TSSHHostKeyHandler &handler = OnServerKey ? OnServerKey : DefaultHostKeyHandler();
  if (!handler)
    throw EGravelin(QStringLiteral("The host key of SSH server %1 is not known (%2 key, fingerprint %3). "
                                   "An unknown host key is never accepted without a window to ask in; "
                                   "log on through the tunnel once in window mode to accept it.")
                        .arg(FTargetHost, info.KeyType, info.Fingerprint));
  if (!handler(info))
    throw EGravelin(QStringLiteral("The host key of SSH server %1 was not accepted.").arg(FTargetHost));
  // libssh writes the accepted key to the file set with SSH_OPTIONS_KNOWNHOSTS, the program's own
  // store.
  if (ssh_session_update_known_hosts(FSession.get()) != SSH_OK)
    throw EGravelin(QStringLiteral("Can not store the host key of SSH server %1 in \"%2\": %3")
                        .arg(FTargetHost, KnownHostsFile(), LibError(FSession.get())));
  TLog::Global()->Info(
      QStringLiteral("Stored the host key of SSH server %1 (%2).").arg(FTargetHost, info.Fingerprint));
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
  // A failed bind or listen closes the socket and returns an invalid descriptor, which Connect
  // treats as the port being taken.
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
    // Example with LocalPort 5433 and PortSearchCount 3: 5433, 5434 and 5435 are tried in turn
    // before the error; ports past 65535 are skipped but still use up the budget.
    if (port <= 65535 && !IsPortListening(port)) {
      const int saved = LocalPort;
      // OpenListener binds LocalPort, so it is set to the candidate and put back if the bind
      // fails; on success LocalPort keeps the port actually bound.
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
  // The server resolves the destination: the real host name, never an alias of the
  // user's config.
  target.DestHost = TargetHost();
  target.DestPort = DestPort;
  target.TunnelName = TunnelName();
  target.KeepaliveSeconds = KeepaliveSeconds;
  target.ReplyDeadlineSeconds = ReplyDeadlineSeconds;
  // The forwarder gets the raw session, which FSession still owns, and takes over the listener.
  FForwarder = std::make_unique<TSSHForwarder>(FSession.get(), std::move(listenFd), std::move(target));
  FForwarder->Start();
  // Dismissed only after Start returns, so a failing start still tears down the session.
  disconnectOnFailure.dismiss();
  LogSSHTunnel(llInfo, QStringLiteral("SSH tunnel ") + TunnelName());
}

QString TSSHConnection::Test() {
  Disconnect();
  // Test leaves nothing open: the session is closed on return as well as on error.
  auto closeAtEnd = qScopeGuard([this] { Disconnect(); });
  OpenSession();
  const QByteArray destHost = TargetHost().toUtf8();
  Ssh::TChannel channel(ssh_channel_new(FSession.get()));
  if (!channel)
    throw EGravelin(QStringLiteral("Cannot create an SSH channel."));
  if (ssh_channel_open_forward(channel.get(), destHost.constData(), DestPort, "127.0.0.1", LocalPort) !=
      SSH_OK)
    throw EGravelin(QStringLiteral("SSH server %1 refused to forward to %2:%3: %4")
                        .arg(TargetHost(), TargetHost())
                        .arg(DestPort)
                        .arg(LibError(FSession.get())));
  return QStringLiteral("The SSH tunnel reaches %1:%2 through %3@%1:%4.")
      .arg(TargetHost())
      .arg(DestPort)
      .arg(TargetUser())
      .arg(TargetPort());
}
