/*
 * Shows a PDF field value: the value is written to a private temporary file, and a separate helper
 * program opens it first under a timer. The document is loaded in this process only if the helper
 * reports success. ShowValue writes the file, CheckDocument starts the helper, and CheckFinished
 * or CheckTimedOut ends the check. StopCheck and CloseDocument tear down the helper, the checked
 * file and the shown file, in that order. The page controls and the zoom box mirror the view
 * through UpdatePageControls and ShowZoom, which block their own signals so they do not feed back
 * into navigation.
 */
#include "viewers/PdfDBViewForm.h"

#include "uikit/Icons.h"
#include "uikit/UIUtil.h"
#include "util/Exception.h"
#include "util/PrivateTempFolder.h"
#include "viewers/BlobTypeUtil.h"
#include "viewers/FieldLink.h"
#include "viewers/ValueProgress.h"
#include "viewers/ViewNotice.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QProcess>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <utility>

namespace {
// Zoom factors of the zoom box after its two fitting entries.
constexpr std::array<qreal, 9> kZoomSteps = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// The zoom box's indices: 0 and 1 are the two fitting modes, and index kFirstStep + i maps to
// kZoomSteps[i]. For example, index 5 is 1.0, shown as "100%".
constexpr int kFitWidth = 0;
constexpr int kFitPage = 1;
constexpr int kFirstStep = 2;
// The helper's exit status is this plus the QPdfDocument::Error it met.
constexpr int kCheckStatusBase = 10;
} // namespace

// Looks for the helper beside the executable first, then at the installed path. The first
// candidate that is an executable regular file wins.
QString PdfCheckProgram() {
  const QDir dir(QCoreApplication::applicationDirPath());
  for (const QString &candidate : {dir.filePath(QStringLiteral("db2gravelin-pdfcheck")),
                                   dir.filePath(QStringLiteral(GRAVELIN_PDFCHECK_INSTALLED))}) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable())
      return info.absoluteFilePath();
  }
  return QString();
}

QString PdfTimeOutText() {
  // Integer division turns kPdfCheckMillis of 2000 into "2 seconds".
  return QStringLiteral("The PDF document could not be opened within %1 seconds and is not shown.")
      .arg(kPdfCheckMillis / 1000);
}

QString PdfCancelledText() {
  return QStringLiteral("The PDF document is not shown: reading it was cancelled. Choose the PDF tab again "
                        "to read it.");
}

QString PdfCheckMissingText() {
  return QStringLiteral("The PDF document is not shown: the program that checks it first "
                        "(db2gravelin-pdfcheck) is missing.");
}

QString PdfErrorText(QPdfDocument::Error error) {
  switch (error) {
  case QPdfDocument::Error::None:
    // No error gives no text.
    return QString();
  case QPdfDocument::Error::IncorrectPassword:
    return QStringLiteral("The PDF document is protected by a password and cannot be shown.");
  case QPdfDocument::Error::UnsupportedSecurityScheme:
    return QStringLiteral("The PDF document is protected in a way that cannot be shown.");
  case QPdfDocument::Error::InvalidFileFormat:
    return QStringLiteral("The PDF document is damaged and cannot be shown.");
  default:
    // Any error not listed above, including Unknown from a helper that failed to start, gets this
    // general text.
    return QStringLiteral("The PDF document cannot be read.");
  }
}

TPdfDBViewForm::TPdfDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("PdfDBViewForm"));
  FDocument = new QPdfDocument(this);
  FDocument->setObjectName(QStringLiteral("PdfDocument"));

  auto *bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbPdf"));
  bar->setIconSize(QSize(16, 16));
  FPriorPage = bar->addAction(ThemeIcon(QStringLiteral("go-previous"), QStringLiteral("nav-prior")),
                              QStringLiteral("Previous Page"));
  FPriorPage->setObjectName(QStringLiteral("actPriorPage"));
  connect(FPriorPage, &QAction::triggered, this, [this] { GoToPage(CurrentPage() - 1); });
  FNextPage = bar->addAction(ThemeIcon(QStringLiteral("go-next"), QStringLiteral("nav-next")),
                             QStringLiteral("Next Page"));
  FNextPage->setObjectName(QStringLiteral("actNextPage"));
  connect(FNextPage, &QAction::triggered, this, [this] { GoToPage(CurrentPage() + 1); });
  FPage = new QSpinBox(bar);
  FPage->setObjectName(QStringLiteral("edtPage"));
  // With keyboard tracking off, a typed page number is acted on only once it is committed, not on
  // each digit.
  FPage->setKeyboardTracking(false);
  FPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
  FPage->setAlignment(Qt::AlignRight);
  FPage->setToolTip(QStringLiteral("Page"));
  bar->addWidget(FPage);
  // The spin box counts pages from 1, while GoToPage counts them from 0.
  connect(FPage, &QSpinBox::valueChanged, this, [this](int page) { GoToPage(page - 1); });
  FPageCount = new QLabel(bar);
  FPageCount->setObjectName(QStringLiteral("lblPageCount"));
  FPageCount->setContentsMargins(4, 0, 8, 0);
  bar->addWidget(FPageCount);
  bar->addSeparator();
  QAction *zoomOut = bar->addAction(ThemeIcon(QStringLiteral("zoom-out"), QStringLiteral("zoom-out")),
                                    QStringLiteral("Zoom Out"));
  zoomOut->setObjectName(QStringLiteral("actZoomOut"));
  zoomOut->setShortcut(QKeySequence::ZoomOut);
  // The zoom shortcuts work only while focus is inside this form, so several viewers do not take
  // each other's keys.
  zoomOut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(zoomOut, &QAction::triggered, this, &TPdfDBViewForm::ZoomOut);
  QAction *zoomIn = bar->addAction(ThemeIcon(QStringLiteral("zoom-in"), QStringLiteral("zoom-in")),
                                   QStringLiteral("Zoom In"));
  zoomIn->setObjectName(QStringLiteral("actZoomIn"));
  zoomIn->setShortcut(QKeySequence::ZoomIn);
  zoomIn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(zoomIn, &QAction::triggered, this, &TPdfDBViewForm::ZoomIn);
  FZoom = new QComboBox(bar);
  FZoom->setObjectName(QStringLiteral("cbZoom"));
  FZoom->setToolTip(QStringLiteral("Zoom"));
  FZoom->addItem(QStringLiteral("Fit Width"));
  FZoom->addItem(QStringLiteral("Fit Page"));
  for (const qreal step : kZoomSteps)
    FZoom->addItem(QStringLiteral("%1%").arg(qRound(step * 100)));
  bar->addWidget(FZoom);
  // activated fires only for a user's choice, so ShowZoom setting the index does not call
  // SetZoomChoice again.
  connect(FZoom, &QComboBox::activated, this, &TPdfDBViewForm::SetZoomChoice);

  // This single-shot timer bounds the helper's run. It is started before the process, and
  // StopCheck stops it.
  FCheckTimer = new QTimer(this);
  FCheckTimer->setSingleShot(true);
  connect(FCheckTimer, &QTimer::timeout, this, &TPdfDBViewForm::CheckTimedOut);

  FNotice = new TViewNotice(this);
  FView = new QPdfView(this);
  FView->setObjectName(QStringLiteral("PdfView"));
  FView->setFrameShape(QFrame::NoFrame);
  FView->setPageMode(QPdfView::PageMode::MultiPage);
  FView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  FView->setDocument(FDocument);
  // Any change of page or page count from the view or the document keeps the tool bar in step.
  connect(FView->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
          &TPdfDBViewForm::UpdatePageControls);
  connect(FView, &QPdfView::zoomFactorChanged, this, &TPdfDBViewForm::ShowZoom);
  connect(FView, &QPdfView::zoomModeChanged, this, &TPdfDBViewForm::ShowZoom);
  connect(FDocument, &QPdfDocument::pageCountChanged, this, &TPdfDBViewForm::UpdatePageControls);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(FNotice);
  layout->addWidget(FView, 1);
  // With no document loaded the count is 0, so the page controls start disabled and empty.
  UpdatePageControls();
  ShowZoom();
}

TPdfDBViewForm::~TPdfDBViewForm() {
  // The helper is killed before its file goes away.
  StopCheck();
  CloseDocument();
}

QString TPdfDBViewForm::GetFileFilter() const {
  // The filter is pairs of a description and a pattern, separated by "|".
  return QStringLiteral("Pdf file (*.pdf)|*.pdf|All (*.*)|*.*");
}

QString TPdfDBViewForm::TempFileName() const { return FTempFile ? FTempFile->fileName() : QString(); }

// A hidden notice reports empty even if it still holds text.
QString TPdfDBViewForm::NoticeText() const { return FNotice->isHidden() ? QString() : FNotice->text(); }

bool TPdfDBViewForm::Checking() const { return FCheck != nullptr; }

void TPdfDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  // Each change of the field's data runs ShowValue again.
  connect(link, &TFieldLink::DataChanged, this, &TPdfDBViewForm::ShowValue);
  ShowValue();
}

void TPdfDBViewForm::UnloadView() {
  // Cuts every connection from the link to this form, including DataChanged, before the base class
  // unloads.
  if (Link())
    Link()->disconnect(this);
  StopCheck();
  CloseDocument();
  FNotice->HideNotice();
  TDBViewForm::UnloadView();
}

void TPdfDBViewForm::CloseDocument() {
  // The document is closed before its backing file is released.
  FDocument->close();
  FTempFile.reset();
  UpdatePageControls();
}

void TPdfDBViewForm::ShowValue() {
  TFieldLink *link = Link();
  if (!link)
    return;
  // A value that is not a PDF shows a notice but does not close the document, so the earlier
  // document stays in view. A null value passes empty notice text.
  if (!IsPdf(*link)) {
    FNotice->ShowNotice(link->IsNull() ? QString() : QStringLiteral("The value is not a PDF document."));
    return;
  }
  std::unique_ptr<QTemporaryFile> file;
  try {
    file = CreatePrivateTempFile(QStringLiteral(".pdf"));
    if (!SaveValueWithProgress(*link, *file, this, QStringLiteral("Reading the document..."))) {
      // The part read goes with the file; nothing is shown.
      file.reset();
      StopCheck();
      CloseDocument();
      FNotice->ShowNotice(PdfCancelledText());
      return;
    }
    // A flush failure throws, so the catch below reports it, and the viewer keeps showing what it
    // showed before.
    if (!file->flush())
      throw EInOutError(QStringLiteral("Cannot write file \"") + file->fileName() + QStringLiteral("\". ") +
                        file->errorString());
    file->close();
  } catch (const std::exception &e) {
    // The viewer keeps what it showed.
    ShowAppError(e);
    return;
  }
  // Ownership of the file passes to the check.
  CheckDocument(std::move(file));
}

void TPdfDBViewForm::CheckDocument(std::unique_ptr<QTemporaryFile> file) {
  // Any earlier helper and its file are ended first, so at most one check runs.
  StopCheck();
  const QString program = PdfCheckProgram();
  if (program.isEmpty()) {
    // Without a helper nothing is shown, and the file passed in is dropped when this function
    // returns.
    CloseDocument();
    FNotice->ShowNotice(PdfCheckMissingText());
    return;
  }
  FCheckedFile = std::move(file);
  FCheck = new QProcess(this);
  FCheck->setProgram(program);
  FCheck->setArguments({FCheckedFile->fileName()});
  FCheck->setStandardInputFile(QProcess::nullDevice());
  FCheck->setStandardOutputFile(QProcess::nullDevice());
  FCheck->setStandardErrorFile(QProcess::nullDevice());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the helper run Qt without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  FCheck->setProcessEnvironment(environment);
  connect(FCheck, &QProcess::finished, this, &TPdfDBViewForm::CheckFinished);
  connect(FCheck, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A process that never starts emits no finished signal, so only FailedToStart is routed to
    // CheckFinished.
    if (error == QProcess::FailedToStart)
      CheckFinished();
  });
  FCheckTimer->start(kPdfCheckMillis);
  FCheck->start();
}

void TPdfDBViewForm::StopCheck() {
  FCheckTimer->stop();
  if (FCheck) {
    // Clearing FCheck first makes a late CheckFinished return at its guard. The disconnect keeps
    // the kill from reporting a result, and deleteLater avoids deleting the process inside one of
    // its own signals.
    QProcess *check = std::exchange(FCheck, nullptr);
    check->disconnect(this);
    check->kill();
    check->waitForFinished(1000);
    check->deleteLater();
  }
  // The checked file is dropped here, which is why CheckFinished takes it out before calling this.
  FCheckedFile.reset();
}

void TPdfDBViewForm::CheckFinished() {
  // The check may already have been stopped or timed out.
  if (!FCheck)
    return;
  QPdfDocument::Error error = QPdfDocument::Error::InvalidFileFormat;
  if (FCheck->error() == QProcess::FailedToStart) {
    error = QPdfDocument::Error::Unknown;
  } else if (FCheck->exitStatus() == QProcess::NormalExit) {
    // The helper's exit code minus kCheckStatusBase is a QPdfDocument::Error. Any value outside
    // None..UnsupportedSecurityScheme, or any exit that is not normal, keeps InvalidFileFormat.
    const int status = FCheck->exitCode() - kCheckStatusBase;
    if (status >= int(QPdfDocument::Error::None) &&
        status <= int(QPdfDocument::Error::UnsupportedSecurityScheme))
      error = QPdfDocument::Error(status);
  }
  // A helper that crashed read a damaged document.
  std::unique_ptr<QTemporaryFile> file = std::move(FCheckedFile);
  // This also stops the timer, so CheckTimedOut cannot follow a finished check.
  StopCheck();
  if (error == QPdfDocument::Error::None) {
    ShowDocument(std::move(file));
  } else {
    CloseDocument();
    FNotice->ShowNotice(PdfErrorText(error));
  }
}

void TPdfDBViewForm::CheckTimedOut() {
  StopCheck();
  // A timed-out document is refused even if it might have opened later.
  CloseDocument();
  FNotice->ShowNotice(PdfTimeOutText());
}

void TPdfDBViewForm::ShowDocument(std::unique_ptr<QTemporaryFile> file) {
  CloseDocument();
  FTempFile = std::move(file);
  // The document is loaded here only after the helper opened the same file.
  QPdfDocument::Error error = FDocument->load(FTempFile->fileName());
  // A document that loads with no pages is treated as damaged.
  if (error == QPdfDocument::Error::None && FDocument->pageCount() <= 0)
    error = QPdfDocument::Error::InvalidFileFormat;
  if (error != QPdfDocument::Error::None) {
    FDocument->close();
    FNotice->ShowNotice(PdfErrorText(error));
  } else {
    FNotice->HideNotice();
    // The view jumps to the first page at the current zoom.
    FView->pageNavigator()->jump(0, QPointF(), FView->zoomFactor());
  }
  UpdatePageControls();
}

int TPdfDBViewForm::CurrentPage() const { return FView->pageNavigator()->currentPage(); }

void TPdfDBViewForm::GoToPage(int page) {
  const int count = FDocument->pageCount();
  // With no document loaded the request is ignored.
  if (count <= 0)
    return;
  // Out-of-range pages are clamped: with 5 pages, 7 becomes 4 and -1 becomes 0.
  FView->pageNavigator()->jump(std::clamp(page, 0, count - 1), QPointF(), FView->zoomFactor());
  UpdatePageControls();
}

void TPdfDBViewForm::UpdatePageControls() {
  // A document that is not Ready counts as having no pages, which gives page -1 and a spin box
  // range of 0..0 showing 0.
  const int count = FDocument->status() == QPdfDocument::Status::Ready ? FDocument->pageCount() : 0;
  const int page = count > 0 ? std::clamp(CurrentPage(), 0, count - 1) : -1;
  // The blocker stops setValue from reaching GoToPage.
  const QSignalBlocker quiet(FPage);
  FPage->setRange(count > 0 ? 1 : 0, count);
  FPage->setValue(page + 1);
  // For example, with 3 pages on the last page, the spin box shows 3, the label reads "of 3",
  // Previous is enabled and Next is disabled. Typing a page is allowed only when there is more
  // than one page.
  FPage->setEnabled(count > 1);
  FPageCount->setText(count > 0 ? QStringLiteral("of %1").arg(count) : QString());
  FPriorPage->setEnabled(page > 0);
  FNextPage->setEnabled(page >= 0 && page + 1 < count);
}

void TPdfDBViewForm::SetZoomChoice(int index) {
  if (index == kFitWidth) {
    FView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  } else if (index == kFitPage) {
    FView->setZoomMode(QPdfView::ZoomMode::FitInView);
  } else if (index >= kFirstStep && index < kFirstStep + int(kZoomSteps.size())) {
    FView->setZoomMode(QPdfView::ZoomMode::Custom);
    FView->setZoomFactor(kZoomSteps[size_t(index - kFirstStep)]);
  }
  ShowZoom();
}

void TPdfDBViewForm::StepZoom(int direction) {
  const qreal current = FView->zoomFactor();
  qreal next = current;
  if (direction > 0) {
    for (const qreal step : kZoomSteps)
      if (step > current + 0.001) {
        next = step;
        break;
      }
  } else {
    for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step)
      if (*step < current - 0.001) {
        next = *step;
        break;
      }
  }
  FView->setZoomMode(QPdfView::ZoomMode::Custom);
  // At either end of kZoomSteps the factor stays the same but the mode still becomes Custom.
  FView->setZoomFactor(next);
  ShowZoom();
}

void TPdfDBViewForm::ZoomIn() { StepZoom(1); }

void TPdfDBViewForm::ZoomOut() { StepZoom(-1); }

void TPdfDBViewForm::ShowZoom() {
  const QSignalBlocker quiet(FZoom);
  switch (FView->zoomMode()) {
  case QPdfView::ZoomMode::FitToWidth:
    FZoom->setCurrentIndex(kFitWidth);
    return;
  case QPdfView::ZoomMode::FitInView:
    FZoom->setCurrentIndex(kFitPage);
    return;
  default:
    break;
  }
  // A factor with no entry, such as 1.1 giving "110%", selects no entry and puts the percentage in
  // as edit text.
  const int percent = qRound(FView->zoomFactor() * 100);
  const int index = FZoom->findText(QStringLiteral("%1%").arg(percent));
  FZoom->setCurrentIndex(index);
  if (index < 0)
    FZoom->setEditText(QStringLiteral("%1%").arg(percent));
}
