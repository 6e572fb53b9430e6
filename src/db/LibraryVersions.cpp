#include "db/LibraryVersions.h"

#include <libssh/libssh.h>
#include <nettle/version.h>

QString LibSshVersion() {
  // "0.10.4/openssl/zlib": the version, then the back ends it was built with.
  const QString text = QString::fromLatin1(ssh_version(0));
  return text.section(QLatin1Char('/'), 0, 0);
}

QString NettleVersion() {
  return QStringLiteral("%1.%2").arg(nettle_version_major()).arg(nettle_version_minor());
}
