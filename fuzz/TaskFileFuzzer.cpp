// The task-file loaders: import and export tasks and the logon sections a batch
// file adds, read from any bytes. A file that is not a task file is refused with a
// message; nothing else may happen.
#include "FuzzSupport.h"
#include "db/DB2DBLogonOption.h"
#include "db/SQLiteDBLogonOption.h"
#include "settings/TaskKeys.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "util/Exception.h"

namespace {
template <class TTask> void LoadTask(const QString &path) {
  try {
    TTask task;
    task.LoadFromFile(path);
    task.GetDescription();
    task.IsBlank();
  } catch (const EGravelin &) {
  }
}

template <class TOption> void LoadLogon(const QString &path, const QString &section) {
  try {
    TOption option;
    option.LoadFromIni(path, section);
    option.GetCmdLine();
  } catch (const EGravelin &) {
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  UsePrivateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString ilt = WriteWorkFile(QStringLiteral("task.ilt"), bytes);
  LoadTask<TLobImportSession>(ilt);
  const QString elt = WriteWorkFile(QStringLiteral("task.elt"), bytes);
  LoadTask<TLobExportSession>(elt);
  LoadLogon<TDB2DBLogonOption>(elt, TaskKeys::kSourceDBSection);
  LoadLogon<TSQLiteDBLogonOption>(elt, TaskKeys::kTargetDBSection);
  return 0;
}
