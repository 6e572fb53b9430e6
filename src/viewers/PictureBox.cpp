/*
 * Paints one QImage, either at its own size centred and shrunk to fit, or stretched over the whole
 * widget. SetPicture stores the decoded image and the full picture size, and PictureRect works out
 * the target from these. paintEvent draws exposed parts directly at 1:1 size, and otherwise keeps
 * a scaled copy that is rebuilt only when the target size changes.
 */
#include "viewers/PictureBox.h"

#include <QPaintEvent>
#include <QPainter>

TPictureBox::TPictureBox(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DBImage"));
  // The paint may not cover the whole widget (a centred or empty picture), so the background is
  // still painted beneath it.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPictureBox::SetPicture(const QImage &picture) { SetPicture(picture, picture.size()); }

void TPictureBox::SetPicture(const QImage &picture, const QSize &pictureSize) {
  FPicture = picture;
  // An invalid size falls back to the decoded image's size.
  FPictureSize = pictureSize.isValid() ? pictureSize : picture.size();
  // Clearing the cache makes the next paint scale the new picture. updateGeometry is needed
  // because sizeHint depends on the picture size.
  FScaled = QImage();
  updateGeometry();
  update();
}

void TPictureBox::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  update();
}

QSize TPictureBox::sizeHint() const { return FPicture.isNull() ? QSize(0, 0) : FPictureSize; }

QRect TPictureBox::PictureRect() const {
  if (FPicture.isNull())
    return QRect();
  if (!FAutoSize)
    return rect();
  QSize size = FPictureSize;
  // Only a larger picture is scaled, keeping its proportions. For example, 800x600 in a 400x400
  // box becomes 400x300, placed 50 pixels from the top. A smaller picture keeps its size.
  if (size.width() > width() || size.height() > height())
    size.scale(width(), height(), Qt::KeepAspectRatio);
  QRect target(QPoint(0, 0), size);
  target.moveCenter(rect().center());
  return target;
}

void TPictureBox::paintEvent(QPaintEvent *event) {
  const QRect target = PictureRect();
  if (target.isEmpty())
    return;
  QPainter painter(this);
  painter.setClipRect(event->rect());
  // The comparison is with the decoded image's size, so a picture decoded smaller than its full
  // size always goes through the scaled copy.
  if (target.size() == FPicture.size()) {
    // Only the exposed part of a big picture is copied.
    const QRect exposed = event->rect().intersected(target);
    painter.drawImage(exposed.topLeft(), FPicture, exposed.translated(-target.topLeft()));
    return;
  }
  if (FScaled.size() != target.size())
    FScaled = FPicture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter.drawImage(target.topLeft(), FScaled);
}
