#pragma once

#include "viewers/DBViewForm.h"

#include <QImage>

#include <memory>

class QFile;
class QScrollArea;
class QToolButton;
class TPictureBox;
class TViewNotice;

// "Image": the value as a picture, decoded by the installed image plugins at the
// size it is shown (at most the screen's; the whole picture when Normal Size or a
// fit asks for more). A value that is not a picture leaves the view empty and sets
// the failure flag (no error is shown), which the view choice asks through
// PictureLoaded.
class TAlterImageDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterImageDBViewForm(QWidget *parent = nullptr);
  ~TAlterImageDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Image"); }
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;
  // The value's bytes, exactly as stored, to a file; the dialog offers the
  // extension of the picture's type.
  void SaveToFile() override;
  // "Export picture as...": the shown picture to a file in the format its name's
  // extension asks for (converted when that differs from the value's).
  void ExportPicture();
  // The MIME type the value's content is (octet-stream when not known).
  QString ValueMimeType() const;
  // A picture file becomes the field's value (when the row can be edited).
  void LoadFromFile() override;

  // The last load showed a picture.
  bool PictureLoaded() const;
  // The last load failed: the value is not a picture or did not decode.
  bool LoadFailed() const { return FFailed; }
  TPictureBox *PictureBox() const { return FImage; }
  // The room the picture has: the panel without scroll bars.
  QSize PanelSize() const;

  // The sizing buttons; each first switches off automatic sizing and alignment.
  void FitHeight();
  void FitWidth();
  void NormalSize();
  // The picture's size after "Fit Height" / "Fit Width" in a panel of that height
  // or width: never larger than the picture, proportions kept, the other side
  // rounded to the nearest integer with halves to even.
  static QSize FitHeightSize(const QSize &picture, int panelHeight);
  static QSize FitWidthSize(const QSize &picture, int panelWidth);

private:
  void ShowPicture();
  void SetPicture(const QImage &picture, const QSize &pictureSize = QSize());
  // The largest size the picture is shown at with automatic sizing: the screen's.
  QSize ShownBound() const;
  // Decodes the picture again when it is to be shown larger than it was decoded
  // (at most whole); a notice says why when it cannot be.
  void DecodeFor(const QSize &size);
  void SetFixedPictureSize(const QSize &size);
  void ForgetRecent();

  QToolButton *FFitHeight = nullptr;
  QToolButton *FFitWidth = nullptr;
  QToolButton *FNormalSize = nullptr;
  QToolButton *FExport = nullptr;
  TViewNotice *FNotice = nullptr;
  QScrollArea *FPanel = nullptr;
  TPictureBox *FImage = nullptr;
  bool FFailed = false;
  // The value file the shown picture came from.
  std::shared_ptr<QFile> FSource;
  // The picture of the last unload, kept until the event loop runs again: the view
  // choice loads and unloads the view just before it is loaded again for showing,
  // and a big picture is then not decoded twice.
  std::weak_ptr<QFile> FRecentSource;
  QImage FRecent;
  QSize FRecentSize;
};

// a / b rounded to the nearest integer, halves to even (a >= 0, b > 0).
qint64 RoundedQuotient(qint64 a, qint64 b);
