// The export file namer: any value bytes become a path inside the target folder, or
// the row is refused. Property: the path never leaves the folder.
#include "FuzzSupport.h"
#include "transfer/ExportFileNamer.h"
#include "util/Exception.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString sub = TextOf(input.ConsumeRandomLengthString(64));
  const QString name = TextOf(input.ConsumeRandomLengthString(64));
  const QString ext = TextOf(input.ConsumeRemainingBytesAsString());
  const QString target = QStringLiteral("/srv/export/target");
  const QString subFolders[] = {QString(), TExportFileNamer::ValueSubFolder(sub),
                                TExportFileNamer::BlockFolderName(int(size % 1000) + 1, 100)};
  for (const QString &subFolder : subFolders) {
    try {
      const QString path = TExportFileNamer::FilePath(target, subFolder, TExportFileNamer::CleanName(name),
                                                      TExportFileNamer::CleanExt(ext));
      const QString clean = QDir::cleanPath(path);
      FUZZ_CHECK(clean.startsWith(target + QLatin1Char('/')), "the file lies inside the target folder");
      FUZZ_CHECK(clean.size() > target.size() + 1, "the file is not the folder itself");
    } catch (const EGravelin &) {
      // A row whose name cannot be a file inside the folder is refused.
    }
  }
  return 0;
}
