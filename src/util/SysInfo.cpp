/*
 * Builds the system texts for messages from QSysInfo and the system QLocale.
 */
#include "util/SysInfo.h"

#include <QLocale>
#include <QSysInfo>

QString GetOSDescription() {
  // WordSize is the pointer width this program was built for, not necessarily the system's.
  QString edition =
      QSysInfo::WordSize == 64 ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
  return QStringLiteral("%1 (Kernel %2, %3)")
      .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), edition);
}

QString GetSystemLanguageName() {
  QLocale locale = QLocale::system();
  QString name = QLocale::languageToString(locale.language());
  // Left out when the locale names no territory.
  if (locale.territory() != QLocale::AnyTerritory)
    name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
  return name;
}

QString GetDefaultDecimalSeparator() { return QLocale::system().decimalPoint(); }
