#pragma once

#include "viewers/DBViewForm.h"

#include <QImage>
#include <QTextBrowser>

class TViewNotice;

// A browser that shows only the document it is given: it runs no script, follows
// no link and loads nothing from the network or the disk. Pictures written into the
// document as data: addresses are shown when they are small enough.
class TOfflineBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit TOfflineBrowser(QWidget *parent = nullptr);
  QVariant loadResource(int type, const QUrl &name) override;
  // The resources the document asked for and did not get.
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
  // The message over the view (a value too long, markup too deep to lay out); empty
  // when none.
  QString NoticeText() const;
  // Whether the value is shown as its source text rather than as a page.
  bool ShowsSource() const { return FShowsSource; }

private:
  TOfflineBrowser *FBrowser = nullptr;
  TViewNotice *FNotice = nullptr;
  bool FShowsSource = false;
};

// The largest data: address a document may show as a picture, and the most pixels
// of that picture.
constexpr qsizetype kMaxDataUrlBytes = 2 * 1024 * 1024;
constexpr qint64 kMaxDataPicturePixels = 4096 * 4096;

// The picture a data: address holds; null when it is not one, is too large or does
// not decode.
QImage DataUrlPicture(const QUrl &url);
