#pragma once

#include <QString>
#include <QStringList>

// What the user's own OpenSSH set-up says about one host: ~/.ssh/config read the
// way ssh reads it. "Host" blocks whose patterns (with "*", "?" and "!") match the
// name as typed apply; the first value found for HostName, User and Port counts;
// every IdentityFile line adds a key; "Include" reads further files (relative ones
// from ~/.ssh). Of "Match" only "Match all" applies: the other criteria need ssh
// itself. "~" and HOME are the HOME variable's, so a test's own HOME is the user's.
struct TSSHHostConfig {
  QString HostName;          // the name to connect to; the alias itself when none is set
  QString User;              // empty when the file sets none
  int Port = 0;              // 0 when the file sets none
  QStringList IdentityFiles; // "~" and the %-tokens expanded, in file order
};

class TSSHUserConfig {
public:
  // The user's ssh folder: $HOME/.ssh.
  static QString Folder();
  static QString ConfigFile() { return Folder() + QStringLiteral("/config"); }
  static QString KnownHostsFile() { return Folder() + QStringLiteral("/known_hosts"); }
  // The keys ssh tries when nothing names one, in its order.
  static QStringList DefaultIdentityFiles();
  // "~/x" and "~" become the home folder's; other paths stay as they are.
  static QString ExpandHome(const QString &path);

  // The settings for host as typed; user is the user the logon names (%r is it
  // when given). A missing file gives the host itself and nothing else.
  static TSSHHostConfig Resolve(const QString &host, const QString &user = QString(),
                                const QString &file = ConfigFile());
  // Whether host matches a "Host" line's pattern list.
  static bool HostMatches(const QString &host, const QStringList &patterns);
};
