/*
 * Supplies the program's name, build version and licence sentence, plus the run-time versions of
 * the libraries it uses, for the about box and "--version".
 */
#include "app/ProgramInfo.h"

#include "dataaccess/DataSources.h"
#include "db/LibraryVersions.h"

#include <QtGlobal>

QString ProgramName() { return QStringLiteral("DB2Gravelin"); }

// GRAVELIN_VERSION must be a string literal supplied by the build.
QString ProgramVersion() { return QStringLiteral(GRAVELIN_VERSION); }

QList<TComponentVersion> ComponentVersions() {
  return {{QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
          {QStringLiteral("ODBC driver manager"), OdbcDriverManagerVersion()},
          {QStringLiteral("libssh"), LibSshVersion()},
          {QStringLiteral("nettle"), NettleVersion()}};
}

QString ProgramLicence() {
  return QStringLiteral("Distributed under the GNU General Public License, version 3 or any later version. "
                        "It comes with no warranty.");
}
