#pragma once

#include <QImage>
#include <QWidget>

// Paints one picture. With automatic sizing the picture keeps its own size,
// centred, and is scaled down (keeping its proportions) when the control is
// smaller; otherwise it fills the control, whose size the owner sets. The picture
// may be held decoded smaller than its own size (PictureSize): it is then drawn
// scaled to where the whole picture stands.
class TPictureBox : public QWidget {
  Q_OBJECT
public:
  explicit TPictureBox(QWidget *parent = nullptr);

  void SetPicture(const QImage &picture);
  // The picture decoded at some size, and the whole picture's size.
  void SetPicture(const QImage &picture, const QSize &pictureSize);
  // The picture as decoded.
  const QImage &Picture() const { return FPicture; }
  // The whole picture's size (the decoded one's when not told otherwise).
  QSize PictureSize() const { return FPicture.isNull() ? QSize() : FPictureSize; }
  void Clear() { SetPicture(QImage()); }

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool autoSize);
  // Where the picture is drawn, in the control's coordinates.
  QRect PictureRect() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage FPicture;
  QSize FPictureSize;
  // The picture scaled to the last drawn size, made again only when that changes.
  QImage FScaled;
  bool FAutoSize = true;
};
