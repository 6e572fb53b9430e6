#pragma once

#include <QLabel>

// A one-line notice over a view (a truncated value, content the view cannot keep);
// hidden while it has no text.
class TViewNotice : public QLabel {
  Q_OBJECT
public:
  explicit TViewNotice(QWidget *parent = nullptr);
  void ShowNotice(const QString &text);
  void HideNotice() { ShowNotice(QString()); }
};
