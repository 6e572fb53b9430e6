/*
 * Tests the logging layer: level tags, loggers shared by name, appenders that filter by level, the
 * file appender and its line writer, the trimmed memory appender, the debug helper's memory log
 * and the exception log. Loggers come from TLog by name and outlive each test, so every test uses
 * its own name or relies on appenders leaving the logger when they go. Several tests have a second
 * thread log while this thread reads, clears or destroys an appender. They then check that lines
 * arrive whole and in order, and that none reach an appender whose destruction has begun.
 */
#include "log/DebugHelper.h"
#include "log/ExceptionStat.h"
#include "log/LogLine.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Collects the texts an appender receives.
class TRecordingAppender : public TLogAppender {
public:
  // The text arrives already tagged, for example "[error]\tbad", but without a time stamp, as the
  // level test below shows.
  void Append(const QString &text) override { Texts.append(text); }
  QStringList Texts;
};

// Counts the messages that reach it after its destruction began: its destructor
// has another thread log on the logger while the object is half gone, as the SSH
// tunnel's worker may while the window thread ends a log.
class TDyingProbe : public TLogAppender {
public:
  // The counter lives outside the probe because the test reads it after the probe is gone.
  TDyingProbe(TLogger *logger, std::atomic<int> &late) : FLogger(logger), FLate(late) {}
  ~TDyingProbe() override {
    FDying = true;
    // The thread is joined inside the destructor, so its log call ends before any member is torn
    // down; FLate stays 0 only if the logger had already dropped this appender before this
    // destructor started.
    std::thread([this] { FLogger->Error(QStringLiteral("while dying")); }).join();
  }
  void Append(const QString &) override {
    if (FDying)
      ++FLate;
    else
      ++Received;
  }
  int Received = 0;

private:
  TLogger *FLogger;
  std::atomic<int> &FLate;
  // Atomic because the destroying thread writes it and the logging thread reads it in Append.
  std::atomic<bool> FDying{false};
};

// The number at the end of a line "... line <n>"; -1 when the line is not whole.
int LineNumber(const QString &line) {
  // Static, so the pattern is built once. Its anchors reject any line that was cut or joined to
  // another, so a torn line gives -1 and breaks the order checks that use it.
  static const QRegularExpression whole(
      QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[info\]\tline (\d+)$)"));
  const QRegularExpressionMatch match = whole.match(line);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}
} // namespace

// Values 0 to 4 map to their own tags, while 5, -1 and 255 fall outside that range and get the
// debug tag. Every tag ends in the tab that separates it from the message.
TEST(LogLevels, TagsFollowLevelAndUnknownValuesAreDebug) {
  const std::vector<std::pair<int, QString>> cases = {{0, "[debug]\t"},  {1, "[info]\t"},   {2, "[warn]\t"},
                                                      {3, "[error]\t"},  {4, "[fatal]\t"},  {5, "[debug]\t"},
                                                      {-1, "[debug]\t"}, {255, "[debug]\t"}};
  for (const auto &[level, tag] : cases)
    EXPECT_EQ(LogLevelTag(level), tag) << level;
}

// The llError appender passes only "bad", and the llDebug one passes all three. Log(llWarn, ...)
// shows that the generic call tags its message like the named calls do.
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

// "CmdLine" and "cmdline" yield one pointer, and "global" is the same logger that Global()
// returns.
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
  // The appender's destructor took it out of the logger's list, so the Error call below finds
  // nobody to call.
  EXPECT_TRUE(logger->Appenders.isEmpty());
  logger->Error(QStringLiteral("nobody listens")); // must not touch freed memory
}

// Debug is below llInfo and is skipped, which leaves two tagged lines plus one untagged line from
// WriteLogLine, each led by a bracketed time stamp and a space.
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

  // SkipEmptyParts drops the empty piece after the final newline.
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
  // WriteLogLine opens an existing file for appending, so the earlier line stays first.
  const QString path = WriteBytes(dir.filePath(QStringLiteral("old.log")), "earlier line\n");
  WriteLogLine(path, QStringLiteral("new"));
  const QByteArray bytes = ReadBytes(path);
  EXPECT_TRUE(bytes.startsWith("earlier line\n"));
  EXPECT_TRUE(bytes.endsWith("] new\n"));
}

TEST(FileLogAppender, EmptyFileNameWritesNothing) {
  // An empty file name means there is no file, so both the appender and WriteLogLine return
  // without raising.
  TFileLogAppender appender{QString()};
  EXPECT_NO_THROW(appender.Append(QStringLiteral("x")));
  EXPECT_NO_THROW(WriteLogLine(QString(), QStringLiteral("x")));
}

TEST(FileLogAppender, UnwritableFileRaisesClearMessage) {
  QTemporaryDir dir;
  // The folders are not created, so opening fails and the EInOutError message names the full path.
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

// 4 threads times 50 lines gives 200 lines. Each line is 26 + 1 + 2000 = 2027 characters: the
// prefix "[" + 10-character date + " " + 12-character time + "] " is 26, and the thread digit is
// 1. A line that two writers interleaved would differ in length or in count.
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

// With Capacity 1024 the text is trimmed only on every 1001st addition. After 1000 additions the
// text is longer than 1024 and all 1000 lines remain. The 1001st addition cuts it to exactly 1024
// characters, leading with dots and ending with the newest line.
TEST(MemoryLogAppender, KeepsGrowthUntilTheThousandAndFirstAddition) {
  TMemoryLogAppender log;
  log.Capacity = 1024;
  for (int i = 0; i < 1000; ++i)
    log.Append(QStringLiteral("message %1").arg(i));
  EXPECT_GT(log.GetText().size(), 1024);
  EXPECT_EQ(log.Lines().size(), 1000);
  log.Append(QStringLiteral("the 1001st"));
  const QString text = log.GetText();
  EXPECT_EQ(text.size(), 1024);
  EXPECT_TRUE(text.startsWith(QStringLiteral("......")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\tthe 1001st\n")));
  // The next check comes 1001 additions later.
  for (int i = 0; i < 1000; ++i)
    log.Append(QStringLiteral("again %1").arg(i));
  // The 1000 additions since the trim grow the text again untrimmed, and the next one is the
  // 1001st since the last check, so the text drops back to 1024.
  EXPECT_GT(log.GetText().size(), 1024);
  log.Append(QStringLiteral("last"));
  EXPECT_EQ(log.GetText().size(), 1024);
}

TEST(MemoryLogAppender, CapacityZeroNeverTrims) {
  // Capacity is left unset here, and 2500 lines, past two checks' worth, all stay, with the first
  // still ending in its message.
  TMemoryLogAppender log;
  for (int i = 0; i < 2500; ++i)
    log.Append(QStringLiteral("line"));
  EXPECT_EQ(log.Lines().size(), 2500);
  EXPECT_TRUE(log.Lines().first().endsWith(QStringLiteral("\tline")));
}

TEST(DebugMemoryLog, HoldsEverythingLoggedOnGlobal) {
  // After Initialize, messages on Global reach the helper's text at every level including debug,
  // each kept as time, tab, tag, tab, message and newline. The first Clear drops whatever earlier
  // tests logged on Global.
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

TEST(MemoryLogAppender, ReadAndClearedWhileAnotherThreadLogsKeepsEveryLineWhole) {
  // One thread logs as the tunnel's worker does; this thread reads one appender and
  // clears the other as the window thread does.
  TLogger *logger = TLog::GetLogger(QStringLiteral("test.concurrent"));
  TMemoryLogAppender read, cleared;
  // 20000 lines of about 40 characters make roughly 800000 characters, far over 64 KiB, so trims
  // happen many times during the loop.
  read.Capacity = 64 * 1024; // trimmed now and then while being read
  logger->AddAppender(&read);
  logger->AddAppender(&cleared);
  const int count = 20000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < count; ++i)
      logger->Info(QStringLiteral("line %1").arg(i));
    done = true;
  });
  int reads = 0, clears = 0;
  while (!done) {
    const QStringList seen = cleared.Lines();
    for (qsizetype i = 0; i < seen.size(); ++i)
      ASSERT_EQ(LineNumber(seen[i]), LineNumber(seen[0]) + i) << seen[i].toStdString();
    cleared.Clear();
    ++clears;
    // Asked in this order: a line seen is never lost from the text read after it
    // (the other order races with the worker's first line).
    const bool hadLines = !read.IsEmpty();
    EXPECT_FALSE(hadLines && read.GetText().isEmpty());
    ++reads;
  }
  worker.join();
  logger->RemoveAppender(&read);
  logger->RemoveAppender(&cleared);

  // The trimmed log holds an unbroken run of whole lines up to the last one.
  const QStringList kept = read.Lines();
  ASSERT_GT(kept.size(), 1);
  for (qsizetype i = 1; i < kept.size(); ++i)
    ASSERT_EQ(LineNumber(kept[i]), count - kept.size() + i) << kept[i].toStdString();
  const QStringList tail = cleared.Lines();
  for (qsizetype i = 0; i < tail.size(); ++i)
    EXPECT_EQ(LineNumber(tail[i]), count - tail.size() + i) << tail[i].toStdString();
  EXPECT_GT(clears, 0);
  EXPECT_GT(reads, 0);
}

// Each thread adds 5000 lines, the worker through the logger and this thread by direct Append,
// giving 10000 lines. The direct text carries the same tag, so LineNumber reads both kinds and
// each number from 0 to 4999 must appear exactly twice.
TEST(MemoryLogAppender, EveryLineLoggedFromTwoThreadsIsKept) {
  TLogger *logger = TLog::GetLogger(QStringLiteral("test.count"));
  TMemoryLogAppender log;
  logger->AddAppender(&log);
  const int perThread = 5000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < perThread; ++i)
      logger->Info(QStringLiteral("line %1").arg(i));
    done = true;
  });
  // The reader's copies are taken while the worker appends.
  qsizetype largestSeen = 0;
  for (int i = 0; i < perThread; ++i) {
    log.Append(QStringLiteral("[info]\tline %1").arg(i));
    // Nothing is trimmed without a Capacity, so the final list can never be shorter than any copy
    // taken while logging went on.
    largestSeen = std::max(largestSeen, log.Lines().size());
  }
  worker.join();
  logger->RemoveAppender(&log);
  const QStringList lines = log.Lines();
  EXPECT_EQ(lines.size(), 2 * perThread);
  EXPECT_GE(lines.size(), largestSeen);
  std::vector<int> counts(perThread, 0);
  for (const QString &line : lines) {
    const int n = LineNumber(line);
    ASSERT_GE(n, 0) << line.toStdString();
    ++counts[n];
  }
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 2), perThread);
}

// The owning handle detaches the probe from the logger before the probe's destructor runs. The
// destructor's own log call from another thread must therefore not reach it, and the logger ends
// with no appenders.
TEST(OwnedLogAppender, IsDetachedBeforeItsDestructionBegins) {
  TLogger *logger = TLog::GetLogger(QStringLiteral("test.owned"));
  std::atomic<int> late{0};
  {
    TOwnedLogAppender<TDyingProbe> probe = MakeOwnedLogAppender<TDyingProbe>(logger, late);
    logger->AddAppender(probe.get());
    logger->Error(QStringLiteral("alive"));
    EXPECT_EQ(probe->Received, 1);
  }
  EXPECT_EQ(late.load(), 0);
  EXPECT_TRUE(logger->Appenders.isEmpty());
}

TEST(ExceptionLog, StartsAndFinishesWhileAnotherThreadLogsErrors) {
  // The window mode's error log comes and goes while a tunnel's worker keeps
  // logging errors on "Global".
  std::atomic<bool> stop{false};
  std::atomic<int> logged{0};
  std::thread worker([&] {
    while (!stop) {
      TLog::Global()->Error(QStringLiteral("tunnel closed"));
      ++logged;
    }
  });
  // 300 rounds of Start, check, Clear and Finish run while the worker logs errors on Global
  // without pause.
  int seen = 0;
  for (int round = 0; round < 300; ++round) {
    TExceptionStat::Start();
    const int before = logged.load();
    // Waiting for two more completed errors ensures that at least one Error call began after
    // Start, so HasLog must be true in every round, and seen must reach 300.
    while (logged.load() < before + 2)
      std::this_thread::yield();
    if (TExceptionStat::HasLog())
      ++seen;
    TExceptionStat::Clear();
    TExceptionStat::Finish();
  }
  stop = true;
  worker.join();
  EXPECT_EQ(seen, 300);
  // After the last Finish no exception appender remains.
  EXPECT_EQ(TExceptionStat::Appender(), nullptr);
}
