/*
 * Reads the user's ssh client config for one host: TReader walks the file and its Include files
 * line by line, keeping the first HostName, User and Port and every IdentityFile from the blocks
 * that apply. Resolve then defaults HostName to the host as typed and expands %-tokens and a
 * leading ~ in the identity paths.
 */
#include "db/SSHUserConfig.h"

#include "util/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace {
// Include nesting deeper than this is ignored, so a file that includes itself stops instead of
// recursing for ever; files over 1 MiB are skipped unread.
constexpr int kMaxIncludeDepth = 16;
constexpr qint64 kMaxConfigSize = 1 << 20;

// Falls back to $USER when the password database has no entry for the user id.
QString LocalUserName() {
  if (const passwd *pw = ::getpwuid(::getuid()))
    return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString LocalHostName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? QString::fromLocal8Bit(name) : QString();
}

// Splits a line into words the way ssh does: blanks separate, one "=" may follow
// the keyword, and double quotes keep blanks inside a word.
QStringList Words(const QString &line) {
  QStringList words;
  QString word;
  bool quoted = false, inWord = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inWord = true;
      continue;
    }
    // Only an '=' met before the first word is complete separates: 'Port=2222' gives Port and
    // 2222, while in 'HostName a=b' the value stays a=b.
    const bool separator = !quoted && (c.isSpace() || (c == QLatin1Char('=') && words.isEmpty()));
    if (separator) {
      if (inWord)
        words << word;
      word.clear();
      inWord = false;
      continue;
    }
    word += c;
    inWord = true;
  }
  if (inWord)
    words << word;
  return words;
}

bool WildcardMatch(const QString &text, const QString &pattern) {
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                  pattern, QRegularExpression::UnanchoredWildcardConversion),
                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(text);
  // The match must cover the whole text, so 'db*' matches db1 but not mydb1; case is ignored.
  return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == text.size();
}

class TReader {
public:
  TReader(const QString &host, TSSHHostConfig &result) : FHost(host), FResult(result) {}

  void ReadFile(const QString &path, int depth) {
    if (depth > kMaxIncludeDepth)
      return;
    QFile file(path);
    if (file.size() > kMaxConfigSize || !file.open(QIODevice::ReadOnly | QIODevice::Text))
      return;
    // An included file starts with the state of the line that includes it, and
    // its Host lines do not reach back into the including file.
    const bool outer = FApplies;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        continue;
      const QStringList words = Words(line);
      if (!words.isEmpty())
        Apply(words.first().toLower(), words.mid(1), depth);
    }
    // Restoring the state keeps a Host line inside an included file from affecting the lines after
    // the Include.
    FApplies = outer;
  }

private:
  void Apply(const QString &keyword, const QStringList &args, int depth) {
    if (keyword == QLatin1String("host")) {
      FApplies = TSSHUserConfig::HostMatches(FHost, args);
      return;
    }
    if (keyword == QLatin1String("match")) {
      // Only a bare 'Match all' applies; a block with any other criteria is skipped.
      FApplies = args.size() == 1 && args.first().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
      return;
    }
    if (!FApplies || args.isEmpty())
      return;
    const QString &value = args.first();
    if (keyword == QLatin1String("include")) {
      for (const QString &arg : args)
        Include(arg, depth);
    } else if (keyword == QLatin1String("hostname")) {
      // The first applying HostName wins; %h becomes the host as typed, so '%h.internal' for db
      // gives db.internal.
      if (!FHostNameSet) {
        FHostNameSet = true;
        FResult.HostName = QString(value).replace(QLatin1String("%h"), FHost);
      }
    } else if (keyword == QLatin1String("user")) {
      if (FResult.User.isEmpty())
        FResult.User = value;
    } else if (keyword == QLatin1String("port")) {
      bool ok = false;
      const int port = value.toInt(&ok);
      // Port 0 means unset, so the first valid port from 1 to 65535 wins; an invalid value leaves
      // it open for a later line.
      if (FResult.Port == 0 && ok && port > 0 && port <= 65535)
        FResult.Port = port;
    } else if (keyword == QLatin1String("identityfile")) {
      FResult.IdentityFiles << value; // expanded once user and host are known
    }
  }

  void Include(const QString &arg, int depth) {
    QString path = TSSHUserConfig::ExpandHome(arg);
    if (QFileInfo(path).isRelative())
      path = TSSHUserConfig::Folder() + QLatin1Char('/') + path;
    const QFileInfo info(path);
    QDir dir = info.dir();
    const QStringList names =
        dir.entryList({info.fileName()}, QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
      ReadFile(dir.filePath(name), depth + 1);
  }

  QString FHost;
  TSSHHostConfig &FResult;
  bool FApplies = true; // lines before the first Host line apply to every host
  bool FHostNameSet = false;
};

// Expands %%, %d, %h, %n, %p, %r, %u and %l to a percent sign, the home folder, HostName, the
// alias, the port, the remote user, the local user and the local host name; unknown tokens and a
// trailing lone % stay as written.
QString ExpandTokens(const QString &text, const TSSHHostConfig &config, const QString &alias, int port) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('%') || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const QChar token = text.at(++i);
    switch (token.toLatin1()) {
    case '%':
      out += QLatin1Char('%');
      break;
    case 'd':
      out += GetHomeFolder();
      break;
    case 'h':
      out += config.HostName;
      break;
    case 'n':
      out += alias;
      break;
    case 'p':
      out += QString::number(port);
      break;
    case 'r':
      out += config.User;
      break;
    case 'u':
      out += LocalUserName();
      break;
    case 'l':
      out += LocalHostName();
      break;
    default:
      out += QLatin1Char('%');
      out += token;
    }
  }
  return out;
}
} // namespace

QString TSSHUserConfig::Folder() { return GetHomeFolder() + QStringLiteral("/.ssh"); }

QStringList TSSHUserConfig::DefaultIdentityFiles() {
  return {Folder() + QStringLiteral("/id_ed25519"), Folder() + QStringLiteral("/id_ecdsa"),
          Folder() + QStringLiteral("/id_rsa")};
}

// Only a lone ~ or a leading ~/ expands; ~name/ stays as written.
QString TSSHUserConfig::ExpandHome(const QString &path) {
  if (path == QLatin1String("~"))
    return GetHomeFolder();
  if (path.startsWith(QLatin1String("~/")))
    return GetHomeFolder() + path.mid(1);
  return path;
}

// A host matches if any comma-separated pattern matches and no negated one does: 'db* !db-test'
// matches db1 but not db-test, and a list of only negated patterns never matches.
bool TSSHUserConfig::HostMatches(const QString &host, const QStringList &patterns) {
  bool matched = false;
  for (QString pattern : patterns) {
    for (const QString &one : pattern.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const bool negated = one.startsWith(QLatin1Char('!'));
      if (!WildcardMatch(host, negated ? one.mid(1) : one))
        continue;
      if (negated)
        return false; // a negated match excludes the host whatever else matches
      matched = true;
    }
  }
  return matched;
}

TSSHHostConfig TSSHUserConfig::Resolve(const QString &host, const QString &user, const QString &file) {
  TSSHHostConfig result;
  TReader reader(host, result);
  reader.ReadFile(file, 0);
  if (result.HostName.isEmpty())
    result.HostName = host;
  // Only the token copy takes the logon's user, or the local user when neither is set; the result
  // keeps the file's User. With logon user admin, ~/.ssh/%r_key becomes <home>/.ssh/admin_key.
  TSSHHostConfig forTokens = result;
  // The logon's own user counts over the file's, as "ssh -l" does.
  if (!user.isEmpty())
    forTokens.User = user;
  else if (forTokens.User.isEmpty())
    forTokens.User = LocalUserName();
  // Port 22 stands in for %p when no Port line applied.
  const int port = result.Port > 0 ? result.Port : 22;
  for (QString &identity : result.IdentityFiles)
    identity = ExpandHome(ExpandTokens(identity, forTokens, host, port));
  return result;
}
