// Opens a large value's file in the hexadecimal viewer the way the large-object hex
// view does (mapped, painting only the lines on screen), paints it, jumps to its end
// and paints again; then loads the same file into a QByteArray as the naive floor.
// Prints each run and, last, the best of the runs:
//   hex open 1 GiB: <ms> ms, +<MiB> MiB, naive load: <ms> ms
// The memory figure is the growth of the peak resident size while the viewer opens
// and scrolls.
//
// Usage: hexview_bench [MiB=1024] [runs=3]

#include "util/FileByteSource.h"
#include "util/ProcessMemory.h"
#include "viewers/HexViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

void WritePattern(const QString &path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < block.size(); ++i)
    block[i] = char((i * 131 + 7) & 0xff);
  for (qint64 done = 0; done < size; done += block.size())
    file.write(block.constData(), std::min<qint64>(block.size(), size - done));
  file.flush();
  file.close();
}

QString SizeText(qint64 bytes) {
  if (bytes % (qint64(1) << 30) == 0)
    return QStringLiteral("%1 GiB").arg(bytes >> 30);
  return QStringLiteral("%1 MiB").arg(double(bytes) / (1 << 20), 0, 'f', 0);
}

struct TRun {
  double OpenMs = 0;
  double EndMs = 0;
  double ExtraMiB = 0;
  double NaiveMs = 0;
};

TRun RunOnce(THexViewer &viewer, const QString &path, qint64 size) {
  TRun run;
  ResetPeakRss();
  const qint64 before = PeakRss();
  QElapsedTimer clock;
  clock.start();
  auto file = std::make_shared<QFile>(path);
  if (!file->open(QIODevice::ReadOnly))
    std::exit(1);
  viewer.SetSource(TFileByteSource::Map(std::move(file)));
  viewer.viewport()->repaint();
  run.OpenMs = double(clock.nsecsElapsed()) / 1e6;
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(&viewer, &end);
  viewer.viewport()->repaint();
  run.EndMs = double(clock.nsecsElapsed()) / 1e6;
  if (viewer.CursorOffset() != size - 1 || viewer.TopLine() != viewer.MaxTopLine()) {
    std::fprintf(stderr, "the viewer did not reach the end\n");
    std::exit(1);
  }
  run.ExtraMiB = double(PeakRss() - before) / (1 << 20);
  viewer.CloseSource();

  clock.restart();
  {
    QFile naive(path);
    naive.open(QIODevice::ReadOnly);
    const QByteArray all = naive.readAll();
    if (all.size() != size)
      std::exit(1);
    run.NaiveMs = double(clock.nsecsElapsed()) / 1e6;
  }
  return run;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const qint64 size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) << 20;
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("value.bin"));
  WritePattern(path, size);

  THexViewer viewer;
  viewer.resize(900, 700);
  viewer.show();
  QApplication::processEvents();

  TRun best{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  for (int i = 0; i < runs; ++i) {
    const TRun run = RunOnce(viewer, path, size);
    std::printf("run %d: open and paint %.1f ms, at the end %.1f ms, +%.1f MiB, naive load %.0f ms\n", i + 1,
                run.OpenMs, run.EndMs, run.ExtraMiB, run.NaiveMs);
    best.OpenMs = std::min(best.OpenMs, run.OpenMs);
    best.EndMs = std::min(best.EndMs, run.EndMs);
    best.ExtraMiB = std::min(best.ExtraMiB, run.ExtraMiB);
    best.NaiveMs = std::min(best.NaiveMs, run.NaiveMs);
  }
  std::printf("hex open %s: %.1f ms, +%.1f MiB, naive load: %.0f ms\n", qPrintable(SizeText(size)),
              best.EndMs, best.ExtraMiB, best.NaiveMs);
  return 0;
}
