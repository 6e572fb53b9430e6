#include "viewers/ValueProgress.h"

#include "viewers/FieldLink.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

bool SaveValueWithProgress(const TFieldLink &link, QIODevice &device, QWidget *parent, const QString &label) {
  if (link.IsNull())
    return true;
  // A binary value's length is known in bytes before it is read; a text value's
  // only in characters, so its bar only shows that work goes on.
  qint64 total = 0;
  if (!link.HoldsText())
    total = std::max<qint64>(0, link.LobLength());
  QProgressDialog progress(label, QStringLiteral("Cancel"), 0, int(total >> 10), parent);
  progress.setObjectName(QStringLiteral("ValueProgress"));
  progress.setWindowTitle(QStringLiteral("Reading the value"));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  progress.hide();
  bool cancelled = false;
  int pieces = 0;
  try {
    link.SaveInSteps(device, [&](qint64 written) {
      // A value of one piece is read before a bar could tell anything.
      if (++pieces == 2)
        progress.show();
      if (total > 0)
        progress.setValue(int(std::min(written, total) >> 10));
      QCoreApplication::processEvents();
      return !progress.wasCanceled();
    });
  } catch (const EValueReadCancelled &) {
    cancelled = true;
  }
  return !cancelled;
}
