// The copies of values that the viewers spool to disk: a process killed with
// SIGKILL leaves its copies behind, and the next start removes them without
// touching those of processes that still run or anything outside the program's
// private temporary folder.
#include "app/Gravelin.h"
#include "support/TestEnvironment.h"
#include "util/PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that spools one value the way a viewer does and then waits to be
// killed; its pid and the file it wrote.
struct TSpooler {
  pid_t Pid = -1;
  QString File;

  TSpooler() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
      return;
    Pid = ::fork();
    if (Pid == 0) {
      ::close(pipeFds[0]);
      QByteArray line = "-";
      try {
        std::unique_ptr<QTemporaryFile> file = CreatePrivateTempFile(QStringLiteral(".pdf"));
        file->write("%PDF-1.4 a spooled value");
        file->flush();
        line = QFile::encodeName(file->fileName());
        file.release(); // the copy stays, as it does when the process is killed
      } catch (...) {
      }
      line += '\n';
      [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], line.constData(), size_t(line.size()));
      for (;;)
        ::pause();
    }
    ::close(pipeFds[1]);
    QByteArray line;
    pollfd poll{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (!line.endsWith('\n') && ::poll(&poll, 1, 30000) > 0 && ::read(pipeFds[0], &c, 1) == 1)
      line += c;
    ::close(pipeFds[0]);
    File = QFile::decodeName(line.trimmed());
  }
  void Kill() {
    if (Pid <= 0)
      return;
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
    Pid = -1;
  }
  ~TSpooler() { Kill(); }
};

// Starts window mode with a runner that only notes it ran.
void StartWindowMode() {
  bool ran = false;
  TGravelin::TGuiRunnerScope runner([&ran](TGravelin &) { ran = true; });
  TDB2Gravelin app;
  app.RunGUI();
  EXPECT_TRUE(ran);
}

QStringList FilesBelow(const QString &folder) {
  QStringList files;
  for (const QFileInfo &info :
       QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    files << info.fileName();
    if (info.isDir() && !info.isSymLink())
      for (const QString &inner : FilesBelow(info.filePath()))
        files << info.fileName() + QLatin1Char('/') + inner;
  }
  files.sort();
  return files;
}
} // namespace

TEST(SpoolFolder, StartUpRemovesTheCopiesOfKilledProcessesOnly) {
  TTempHome home;
  QTemporaryDir outside;
  const QString keep = WriteBytes(outside.filePath("keep.txt"), "not ours");
  WriteBytes(outside.filePath("folder/inner.txt"), "not ours either");
  WriteBytes(outside.filePath("run-9-linked/.owner"), "");

  TSpooler killed;
  TSpooler running;
  ASSERT_TRUE(QFileInfo::exists(killed.File)) << killed.File.toStdString();
  ASSERT_TRUE(QFileInfo::exists(running.File)) << running.File.toStdString();
  std::unique_ptr<QTemporaryFile> own = CreatePrivateTempFile();
  const QString root = PrivateTempFolder();
  // What another, older run left: links out of the private folder inside a spool
  // folder whose owner is gone, and a link that only looks like a spool folder.
  const QString left = root + "/run-1-abcdef";
  WriteBytes(left + "/.owner", "");
  WriteBytes(left + "/sub/value-123456", "old value");
  ASSERT_TRUE(QFile::link(keep, left + "/value-linked"));
  ASSERT_TRUE(QFile::link(outside.filePath("folder"), left + "/sub/folder-link"));
  ASSERT_TRUE(QFile::link(outside.filePath("run-9-linked"), root + "/run-9-linked"));
  killed.Kill();
  ASSERT_TRUE(QFileInfo::exists(killed.File)) << "SIGKILL leaves the copy";

  StartWindowMode();

  EXPECT_FALSE(QFileInfo::exists(killed.File));
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_TRUE(QFileInfo::exists(running.File)) << "another instance's copy stays";
  EXPECT_TRUE(QFileInfo::exists(own->fileName())) << "this process's copy stays";
  EXPECT_TRUE(own->isOpen());
  EXPECT_TRUE(QFileInfo(root + "/run-9-linked").isSymLink()) << "a link is never followed";
  EXPECT_EQ(FilesBelow(outside.path()),
            QStringList({"folder", "folder/inner.txt", "keep.txt", "run-9-linked", "run-9-linked/.owner"}));
  EXPECT_EQ(ReadBytes(keep), "not ours");
  EXPECT_EQ(ReadBytes(outside.filePath("folder/inner.txt")), "not ours either");

  // Once that instance is gone too, the next start removes its copy as well.
  running.Kill();
  StartWindowMode();
  EXPECT_FALSE(QFileInfo::exists(running.File));
  EXPECT_TRUE(QFileInfo::exists(own->fileName()));
}

// Spooled copies are private: a folder of the process's own, mode 0700, files 0600.
TEST(SpoolFolder, CopiesAreKeptInAPrivateFolderOfTheProcess) {
  TTempHome home;
  std::unique_ptr<QTemporaryFile> first = CreatePrivateTempFile(QStringLiteral(".pdf"));
  std::unique_ptr<QTemporaryFile> second = CreatePrivateTempFile();
  const QFileInfo folder(QFileInfo(first->fileName()).path());
  EXPECT_EQ(folder.filePath(), QFileInfo(second->fileName()).path());
  EXPECT_TRUE(folder.fileName().startsWith("run-" + QString::number(::getpid()) + "-"))
      << folder.fileName().toStdString();
  EXPECT_EQ(folder.path(), PrivateTempFolder());
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_FALSE(folder.permissions() & others);
  EXPECT_FALSE(QFileInfo(first->fileName()).permissions() & others);
  EXPECT_TRUE(first->fileName().endsWith(".pdf"));
}
