#pragma once

#include "log/LogAppender.h"

#include <QStringList>

// Keeps messages as lines in memory. With a non-zero Capacity the text is cut
// back to Capacity characters (starting with "......") at every 1001st addition.
class TMemoryLogAppender : public TLogAppender {
public:
  void Append(const QString &text) override;
  QString GetText() const;
  void Clear();
  bool IsEmpty() const { return Lines.isEmpty(); }

  int AddCount = 0;
  QStringList Lines;
  int Capacity = 0;

private:
  void SetText(const QString &text);
};
