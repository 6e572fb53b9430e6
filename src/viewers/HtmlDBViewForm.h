#pragma once

#include "viewers/DBViewForm.h"

#include <QTextBrowser>

class TViewNotice;

// A browser that shows only the document it is given: it runs no script, follows
// no link and loads nothing from the network or the disk.
class TOfflineBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit TOfflineBrowser(QWidget *parent = nullptr);
  QVariant loadResource(int type, const QUrl &name) override;
  // The resources the document asked for (never loaded).
  const QList<QUrl> &RefusedResources() const { return FRefused; }
  void ClearRefused() { FRefused.clear(); }

private:
  QList<QUrl> FRefused;
};

// "Html": the value rendered as HTML from memory.
class THtmlDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit THtmlDBViewForm(QWidget *parent = nullptr);
  QString Caption() const override { return QStringLiteral("Html"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;

  TOfflineBrowser *Browser() const { return FBrowser; }
  // The text given to the browser: trimmed, with "<html>" put in front unless it
  // begins with exactly that.
  static QString DocumentText(const QString &value);

private:
  TOfflineBrowser *FBrowser = nullptr;
  TViewNotice *FNotice = nullptr;
};
