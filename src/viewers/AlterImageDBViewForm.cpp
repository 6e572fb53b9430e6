/*
 * Shows a picture field in a scroll area, with buttons to fit it to the panel's height or width,
 * show it at normal size, or export it in another format. A picture is decoded from the value's
 * spooled file no larger than the screen. It is decoded again at a larger size only when a fixed
 * size asks for more pixels. FSource holds the file of the picture shown and is set only after
 * decoding succeeds. On unload, the picture and a weak reference to its file are kept until the
 * next event-loop turn, so that reshowing the same value reuses them.
 */
#include "viewers/AlterImageDBViewForm.h"

#include "uikit/GuardedSlot.h"
#include "uikit/Icons.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"
#include "viewers/FieldLink.h"
#include "viewers/PictureBox.h"
#include "viewers/PictureFiles.h"
#include "viewers/ViewNotice.h"

#include <QFile>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Divides with rounding to nearest, with ties going to the even quotient. For example, 7/2 gives 3
// with twice the remainder equal to 2, and since 3 is odd the result is 4. 5/2 stays 2, and 8/3
// rounds up to 3. b must not be zero.
qint64 RoundedQuotient(qint64 a, qint64 b) {
  qint64 quotient = a / b;
  const qint64 twice = 2 * (a % b);
  if (twice > b || (twice == b && quotient % 2 != 0))
    ++quotient;
  return quotient;
}

namespace {
// Adds an auto-raised button with its text beside its icon. The same theme name serves as the
// fallback icon.
QToolButton *SizingButton(QToolBar *bar, const char *name, const QString &text, const QString &icon) {
  auto *button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setIcon(ThemeIcon(icon, icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  bar->addWidget(button);
  return button;
}
} // namespace

TAlterImageDBViewForm::TAlterImageDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("AlterImageDBViewForm"));
  auto *bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbImage"));
  bar->setIconSize(QSize(16, 16));
  FFitHeight =
      SizingButton(bar, "btnFitHeight", QStringLiteral("Fit Height"), QStringLiteral("zoom-fit-height"));
  FFitWidth = SizingButton(bar, "btnFitWidth", QStringLiteral("Fit Width"), QStringLiteral("zoom-fit-width"));
  FNormalSize =
      SizingButton(bar, "btnNormalSize", QStringLiteral("Normal Size"), QStringLiteral("zoom-original"));
  connect(FFitHeight, &QToolButton::clicked, this, &TAlterImageDBViewForm::FitHeight);
  connect(FFitWidth, &QToolButton::clicked, this, &TAlterImageDBViewForm::FitWidth);
  connect(FNormalSize, &QToolButton::clicked, this, &TAlterImageDBViewForm::NormalSize);
  bar->addSeparator();
  FExport = SizingButton(bar, "btnExportPicture", QStringLiteral("Export picture as..."),
                         QStringLiteral("file-save"));
  FExport->setIcon(ThemeIcon(QStringLiteral("document-export"), QStringLiteral("file-save")));
  FExport->setToolTip(QStringLiteral("Writes the picture in another format"));
  GuardedConnect(FExport, &QToolButton::clicked, this, &TAlterImageDBViewForm::ExportPicture);

  FNotice = new TViewNotice(this);
  FPanel = new QScrollArea(this);
  FPanel->setObjectName(QStringLiteral("pnlImage"));
  FPanel->setFrameShape(QFrame::NoFrame);
  FPanel->setBackgroundRole(QPalette::Dark);
  FPanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FImage = new TPictureBox;
  FPanel->setWidget(FImage);
  // A resizable widget lets automatic sizing follow the viewport. SetFixedPictureSize turns this
  // off so that a larger picture scrolls.
  FPanel->setWidgetResizable(true);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(FNotice);
  layout->addWidget(FPanel, 1);
  // Starting with no picture disables the sizing and export buttons.
  SetPicture(QImage());
}

TAlterImageDBViewForm::~TAlterImageDBViewForm() = default;

bool TAlterImageDBViewForm::PictureLoaded() const { return !FFailed && !FImage->Picture().isNull(); }

// The viewport size when no scroll bars are shown, which is the room a fitted picture can take.
QSize TAlterImageDBViewForm::PanelSize() const { return FPanel->maximumViewportSize(); }

void TAlterImageDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  connect(link, &TFieldLink::DataChanged, this, &TAlterImageDBViewForm::ShowPicture);
  ShowPicture();
}

void TAlterImageDBViewForm::UnloadView() {
  if (Link())
    Link()->disconnect(this);
  // Keeps the decoded picture only until control returns to the event loop. Reloading the same
  // shared file at once then skips decoding in ShowPicture.
  if (FSource && !FImage->Picture().isNull()) {
    FRecentSource = FSource;
    FRecent = FImage->Picture();
    FRecentSize = FImage->PictureSize();
    QTimer::singleShot(0, this, &TAlterImageDBViewForm::ForgetRecent);
  }
  FSource.reset();
  FFailed = false;
  FNotice->HideNotice();
  SetPicture(QImage());
  TDBViewForm::UnloadView();
}

void TAlterImageDBViewForm::ForgetRecent() {
  FRecentSource.reset();
  FRecent = QImage();
  FRecentSize = QSize();
}

// Available screen area in device pixels, assuming 1920x1080 when there is no screen, and never
// below 1x1. For example, 1920x1080 at a ratio of 1.5 gives 2880x1620.
QSize TAlterImageDBViewForm::ShownBound() const {
  const QScreen *shownOn = screen();
  const QSize screenSize = shownOn ? shownOn->availableSize() : QSize(1920, 1080);
  return (QSizeF(screenSize) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

void TAlterImageDBViewForm::ShowPicture() {
  TFieldLink *link = Link();
  // The same value told again (the window tells every view when it opens): the
  // picture shown is that one.
  if (link && !link->IsNull() && FSource && !FFailed && !FImage->Picture().isNull()) {
    // ValueFile may throw. A throw here just falls through to a fresh load, which reports the
    // error.
    try {
      if (link->ValueFile() == FSource)
        return;
    } catch (const std::exception &) {
    }
  }
  FFailed = false;
  FSource.reset();
  FNotice->HideNotice();
  if (!link || link->IsNull()) {
    SetPicture(QImage());
    return;
  }
  // The spooled value is shared with the other views (the hex view shows the same
  // file); a value whose beginning is no picture is not spooled for this at all.
  std::shared_ptr<QFile> file;
  try {
    // Only the prefix is read, so a value that is no picture never makes the whole value be
    // spooled.
    if (!LooksLikePicture(link->Prefix(kPicturePrefixBytes))) {
      FFailed = true;
      SetPicture(QImage());
      return;
    }
    file = link->ValueFile();
  } catch (const std::exception &e) {
    FFailed = true;
    FNotice->ShowNotice(ExceptionMessage(e));
    SetPicture(QImage());
    return;
  }
  // The same file that was just unloaded, with its picture still held, is shown again without
  // decoding. The held copy is then dropped.
  if (file && file == FRecentSource.lock() && !FRecent.isNull()) {
    FSource = file;
    SetPicture(FRecent, FRecentSize);
    ForgetRecent();
    return;
  }
  // Decodes no larger than the screen bound. FullSize keeps the picture's whole size for the fit
  // and normal-size buttons.
  const TPictureRead read = file ? ReadPicture(file->fileName(), ShownBound()) : TPictureRead();
  FFailed = read.Picture.isNull();
  if (FFailed && !read.Error.isEmpty())
    FNotice->ShowNotice(QStringLiteral("The picture cannot be shown: ") + read.Error);
  // FSource is set only on success, so the early return above and DecodeFor always refer to a
  // picture that was actually decoded.
  FSource = FFailed ? nullptr : file;
  SetPicture(read.Picture, read.FullSize);
}

// Decodes again only when a source exists, the decoded picture is smaller than the whole picture
// and it does not cover size. For example, with a whole size of 8000x6000, a decoded size of
// 2880x2160 and a request of 4000x3000, the picture is read again at 4000x3000.
void TAlterImageDBViewForm::DecodeFor(const QSize &size) {
  const QSize decoded = FImage->Picture().size();
  const QSize whole = FImage->PictureSize();
  if (!FSource || decoded.isEmpty() || decoded == whole ||
      (decoded.width() >= size.width() && decoded.height() >= size.height()))
    return;
  const TPictureRead read = ReadPicture(FSource->fileName(), size.boundedTo(whole));
  if (read.Picture.isNull()) {
    // The picture decoded before stays, drawn larger.
    FNotice->ShowNotice(QStringLiteral("The picture is shown scaled down: ") + read.Error);
    return;
  }
  FNotice->HideNotice();
  // The fixed size chosen by the caller must survive replacing the picture in the box, so the
  // earlier auto-size flag is restored afterwards.
  const bool autoSize = FImage->AutoSize();
  FImage->SetPicture(read.Picture, whole);
  FImage->SetAutoSize(autoSize);
}

void TAlterImageDBViewForm::SetPicture(const QImage &picture, const QSize &pictureSize) {
  // A new picture starts with automatic sizing and alignment again.
  FImage->SetPicture(picture, pictureSize);
  FImage->SetAutoSize(true);
  FPanel->setWidgetResizable(true);
  const bool shown = !picture.isNull();
  FFitHeight->setEnabled(shown);
  FFitWidth->setEnabled(shown);
  FNormalSize->setEnabled(shown);
  FExport->setEnabled(shown);
}

void TAlterImageDBViewForm::SetFixedPictureSize(const QSize &size) {
  // size is in logical pixels, while decoding works in device pixels.
  DecodeFor(size * devicePixelRatioF());
  FImage->SetAutoSize(false);
  FPanel->setWidgetResizable(false);
  FImage->resize(size);
  FImage->update();
}

QSize TAlterImageDBViewForm::FitHeightSize(const QSize &picture, int panelHeight) {
  // An empty picture gives 0x0, which also keeps RoundedQuotient from dividing by zero.
  if (picture.isEmpty())
    return QSize(0, 0);
  // The height is clamped to the picture's own height, so fitting never enlarges the picture. For
  // example, 1001x800 in a panel 400 high gives a width of 400400/800 = 500.5, which rounds to the
  // even 500.
  const int height = std::clamp(panelHeight, 0, picture.height());
  return QSize(int(RoundedQuotient(qint64(height) * picture.width(), picture.height())), height);
}

QSize TAlterImageDBViewForm::FitWidthSize(const QSize &picture, int panelWidth) {
  if (picture.isEmpty())
    return QSize(0, 0);
  // Clamped the same way. For example, 1000x800 in a panel 500 wide gives 500x400.
  const int width = std::clamp(panelWidth, 0, picture.width());
  return QSize(width, int(RoundedQuotient(qint64(width) * picture.height(), picture.width())));
}

void TAlterImageDBViewForm::FitHeight() {
  SetFixedPictureSize(FitHeightSize(FImage->PictureSize(), PanelSize().height()));
}

void TAlterImageDBViewForm::FitWidth() {
  SetFixedPictureSize(FitWidthSize(FImage->PictureSize(), PanelSize().width()));
}

void TAlterImageDBViewForm::NormalSize() { SetFixedPictureSize(FImage->PictureSize()); }

QString TAlterImageDBViewForm::ValueMimeType() const {
  // With no value, the type is the generic binary one, which SaveToFile offers only an all-files
  // filter for.
  if (!Link() || Link()->IsNull())
    return QStringLiteral("application/octet-stream");
  return QMimeDatabase().mimeTypeForData(Link()->Prefix(kPicturePrefixBytes)).name();
}

void TAlterImageDBViewForm::SaveToFile() {
  if (!Link() || Link()->IsNull())
    return;
  // The value's own bytes: the dialog offers its type's extension first.
  const QMimeType type = QMimeDatabase().mimeTypeForName(ValueMimeType());
  QString filter;
  // Builds a "Description (patterns)|patterns|" pair. For example, a comment "JPEG image" with
  // patterns *.jpg *.jpeg gives "JPEG image (*.jpg *.jpeg)|*.jpg;*.jpeg|". The default type gets
  // no pair of its own.
  if (!type.globPatterns().isEmpty() && !type.isDefault()) {
    QString description = type.comment();
    if (!description.isEmpty())
      description[0] = description[0].toUpper();
    filter = description + QStringLiteral(" (") + type.globPatterns().join(QLatin1Char(' ')) +
             QStringLiteral(")|") + type.globPatterns().join(QLatin1Char(';')) + QLatin1Char('|');
  }
  filter += QString::fromLatin1(kAllFilesFilter);
  const QString fileName = UserDialogs().GetSaveFileName(this, QtFileFilter(filter), type.preferredSuffix());
  if (fileName.isEmpty())
    return;
  Link()->SaveToFile(fileName);
  ShowSaved(fileName);
}

void TAlterImageDBViewForm::ExportPicture() {
  QImage picture = FImage->Picture();
  if (picture.isNull())
    return;
  // The picture is converted at its whole size, not at the size shown.
  if (FSource && picture.size() != FImage->PictureSize()) {
    const TPictureRead whole = ReadPicture(FSource->fileName());
    if (whole.Picture.isNull())
      throw EInOutError(QStringLiteral("The picture can not be exported at its whole size: ") + whole.Error);
    picture = whole.Picture;
  }
  const QString fileName =
      UserDialogs().GetSaveFileName(this, QtFileFilter(SavePictureFilter()), QStringLiteral("png"));
  if (fileName.isEmpty())
    return;
  WritePicture(picture, fileName);
  ShowSaved(fileName);
}

void TAlterImageDBViewForm::LoadFromFile() {
  if (!Link())
    return;
  const QString fileName = UserDialogs().GetOpenFileName(this, QtFileFilter(OpenPictureFilter()), QString());
  if (fileName.isEmpty())
    return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
  // The file is checked to open and to begin like a picture before the field is put into editing.
  // A file that is rejected therefore leaves the field unchanged.
  if (!LooksLikePicture(file.read(kPicturePrefixBytes)))
    throw EGravelin(QStringLiteral("The file \"") + fileName + QStringLiteral("\" is not a picture."));
  file.close();
  // If the field cannot enter editing, the file is not loaded.
  if (!Link()->Edit())
    return;
  Link()->LoadFromFile(fileName);
}
