#include "log/DebugHelper.h"
#include "log/LogLine.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {
// Collects the texts an appender receives.
class TRecordingAppender : public TLogAppender {
public:
  void Append(const QString &text) override { Texts.append(text); }
  QStringList Texts;
};
} // namespace

TEST(LogLevels, TagsFollowLevelAndUnknownValuesAreDebug) {
  const std::vector<std::pair<int, QString>> cases = {{0, "[debug]\t"},  {1, "[info]\t"},   {2, "[warn]\t"},
                                                      {3, "[error]\t"},  {4, "[fatal]\t"},  {5, "[debug]\t"},
                                                      {-1, "[debug]\t"}, {255, "[debug]\t"}};
  for (const auto &[level, tag] : cases)
    EXPECT_EQ(LogLevelTag(level), tag) << level;
}

TEST(Logger, MessageReachesOnlyAppendersWhoseLevelItMeets) {
  TLogger *logger = TLog::GetLogger(QStringLiteral("test.levels"));
  TRecordingAppender errors, everything;
  errors.Level = llError;
  everything.Level = llDebug;
  logger->AddAppender(&errors);
  logger->AddAppender(&everything);
  logger->Info(QStringLiteral("hello"));
  logger->Log(llWarn, QStringLiteral("careful"));
  logger->Error(QStringLiteral("bad"));
  EXPECT_EQ(errors.Texts, QStringList({"[error]\tbad"}));
  EXPECT_EQ(everything.Texts, QStringList({"[info]\thello", "[warn]\tcareful", "[error]\tbad"}));
}

TEST(Logger, NamesCompareWithoutCaseAndGlobalIsShared) {
  EXPECT_EQ(TLog::GetLogger(QStringLiteral("global")), TLog::Global());
  EXPECT_EQ(TLog::GetLogger(QStringLiteral("CmdLine")), TLog::GetLogger(QStringLiteral("cmdline")));
  EXPECT_NE(TLog::GetLogger(QStringLiteral("a")), TLog::GetLogger(QStringLiteral("b")));
}

TEST(Logger, DestroyedAppenderIsDetached) {
  TLogger *logger = TLog::GetLogger(QStringLiteral("test.detach"));
  {
    TRecordingAppender gone;
    logger->AddAppender(&gone);
  }
  EXPECT_TRUE(logger->Appenders.isEmpty());
  logger->Error(QStringLiteral("nobody listens")); // must not touch freed memory
}

TEST(FileLogAppender, CreatesThenAppendsWithTimeAndTag) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("run.log"));
  TLogger *logger = TLog::GetLogger(QStringLiteral("test.file"));
  TFileLogAppender appender(path);
  appender.Level = llInfo;
  logger->AddAppender(&appender);
  logger->Debug(QStringLiteral("not written"));
  logger->Info(QStringLiteral("first"));
  logger->Error(QStringLiteral("second"));
  WriteLogLine(path, QStringLiteral("sink line"));

  const QStringList lines = QString::fromUtf8(ReadBytes(path)).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )"));
  for (const QString &line : lines)
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] [info]\tfirst")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] [error]\tsecond")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] sink line")));
}

TEST(FileLogAppender, ExistingFileIsAppendedNeverTruncated) {
  QTemporaryDir dir;
  const QString path = WriteBytes(dir.filePath(QStringLiteral("old.log")), "earlier line\n");
  WriteLogLine(path, QStringLiteral("new"));
  const QByteArray bytes = ReadBytes(path);
  EXPECT_TRUE(bytes.startsWith("earlier line\n"));
  EXPECT_TRUE(bytes.endsWith("] new\n"));
}

TEST(FileLogAppender, EmptyFileNameWritesNothing) {
  TFileLogAppender appender{QString()};
  EXPECT_NO_THROW(appender.Append(QStringLiteral("x")));
  EXPECT_NO_THROW(WriteLogLine(QString(), QStringLiteral("x")));
}

TEST(FileLogAppender, UnwritableFileRaisesClearMessage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/folder/run.log"));
  try {
    WriteLogLine(path, QStringLiteral("x"));
    FAIL() << "no exception";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(e.Message().contains(path)) << e.what();
  }
  // The lock is released after a failure: the next call works.
  EXPECT_NO_THROW(WriteLogLine(dir.filePath(QStringLiteral("ok.log")), QStringLiteral("x")));
}

TEST(FileLogAppender, ConcurrentWritersNeverInterleave) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared.log"));
  const QString payload(2000, QLatin1Char('x'));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        WriteLogLine(path, QString::number(t) + payload);
    });
  for (auto &thread : threads)
    thread.join();
  const QStringList lines = QString::fromUtf8(ReadBytes(path)).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 200);
  for (const QString &line : lines)
    EXPECT_TRUE(line.endsWith(payload) && line.size() == 26 + 1 + payload.size()) << line.size();
}

TEST(MemoryLogAppender, KeepsGrowthUntilTheThousandAndFirstAddition) {
  TMemoryLogAppender log;
  log.Capacity = 1024;
  for (int i = 0; i < 1000; ++i)
    log.Append(QStringLiteral("message %1").arg(i));
  EXPECT_GT(log.GetText().size(), 1024);
  EXPECT_EQ(log.Lines.size(), 1000);
  log.Append(QStringLiteral("the 1001st"));
  const QString text = log.GetText();
  EXPECT_EQ(text.size(), 1024);
  EXPECT_TRUE(text.startsWith(QStringLiteral("......")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\tthe 1001st\n")));
  // The next check comes 1001 additions later.
  for (int i = 0; i < 1000; ++i)
    log.Append(QStringLiteral("again %1").arg(i));
  EXPECT_GT(log.GetText().size(), 1024);
  log.Append(QStringLiteral("last"));
  EXPECT_EQ(log.GetText().size(), 1024);
}

TEST(MemoryLogAppender, CapacityZeroNeverTrims) {
  TMemoryLogAppender log;
  for (int i = 0; i < 2500; ++i)
    log.Append(QStringLiteral("line"));
  EXPECT_EQ(log.Lines.size(), 2500);
  EXPECT_TRUE(log.Lines.first().endsWith(QStringLiteral("\tline")));
}

TEST(DebugMemoryLog, HoldsEverythingLoggedOnGlobal) {
  TDebugHelper::Initialize();
  TDebugHelper::Clear();
  TLog::Global()->Debug(QStringLiteral("debug detail"));
  TLog::Global()->Error(QStringLiteral("an error"));
  const QString text = TDebugHelper::GetText();
  EXPECT_TRUE(text.contains(QStringLiteral("\t[debug]\tdebug detail\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\t[error]\tan error\n")));
  TDebugHelper::Clear();
  EXPECT_TRUE(TDebugHelper::GetText().isEmpty());
}
