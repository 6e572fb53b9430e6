/*
 * Keeps a ":"-separated folder list in the store under "Environment"/"Path" and mirrors it into
 * this process's PATH. AddFolderToUserPath writes one folder to both; ApplyUserPath replays the
 * stored list.
 */
#include "settings/UserPath.h"

#include "settings/RegistryStore.h"

#include <QStringList>

namespace {
const QString kKey = QStringLiteral("Environment");
const QString kValue = QStringLiteral("Path");

void AddToProcessPath(const QString &folder) {
  QString path = qEnvironmentVariable("PATH");
  // The folder must match a whole ":"-separated element, so a folder already on PATH is not
  // appended twice.
  if (path.split(QLatin1Char(':')).contains(folder))
    return;
  // An empty PATH takes the folder alone; "/a:/b" with "/c" becomes "/a:/b:/c".
  path = path.isEmpty() ? folder : path + QLatin1Char(':') + folder;
  qputenv("PATH", path.toLocal8Bit());
}
} // namespace

void AddFolderToUserPath(const QString &folder) {
  if (folder.isEmpty())
    return;
  const TRegistryStore::TUpdate update;
  TRegistryStore store;
  QString stored;
  store.ReadString(kKey, kValue, stored);
  if (!stored.contains(folder)) {
    stored = stored.isEmpty() ? folder : stored + QLatin1Char(':') + folder;
    store.WriteString(kKey, kValue, stored);
  }
  AddToProcessPath(folder);
}

void ApplyUserPath() {
  TRegistryStore store;
  QString stored;
  if (!store.ReadString(kKey, kValue, stored))
    return;
  for (const QString &folder : stored.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    AddToProcessPath(folder);
}
