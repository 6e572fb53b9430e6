#include "transfer/LobConverter.h"

#include "app/App.h"
#include "log/Logger.h"
#include "tasks/TaskSession.h"
#include "util/FileUtils.h"
#include "util/Folders.h"

#include <QFile>

QString TLobConverter::RecentTaskPath(const QString &fileExt) {
  return GetAppDataFolder() + QStringLiteral("recent.") + fileExt;
}

void TLobConverter::SaveRecentTask() {
  if (!Session || !TApp::IsGUIMode())
    return;
  TLogger *log = TLog::Global();
  log->Debug(QStringLiteral("Session Desc: ") + Session->GetDisplayName());
  const QString path = RecentTaskPath(Session->FileExt);
  QFile::remove(path); // the copy holds this task only
  Session->WriteToFile(path);
  log->Debug(ReadTextFile(path));
}
