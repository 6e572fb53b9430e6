#pragma once

#include "viewers/DBViewForm.h"

#include <QPdfDocument>

#include <memory>

class QComboBox;
class QLabel;
class QPdfView;
class QProcess;
class QSpinBox;
class QTemporaryFile;
class QTimer;
class TViewNotice;

// "PDF": a value that is a PDF document, shown page after page from a private
// temporary file that lives from LoadView to UnloadView. Any other value leaves the
// viewer as it was.
//
// The PDF library can loop for ever on a damaged document, so a value is first
// opened by a helper process (db2gravelin-pdfcheck) while the window goes on; only
// a document the helper opened within kPdfCheckMillis is opened here, and one it did
// not is refused with a notice.
class TPdfDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TPdfDBViewForm(QWidget *parent = nullptr);
  ~TPdfDBViewForm() override;

  QString Caption() const override { return QStringLiteral("PDF"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;

  QPdfView *PdfView() const { return FView; }
  QPdfDocument *Document() const { return FDocument; }
  // The temporary file the viewer shows; empty when it shows nothing.
  QString TempFileName() const;
  // The message over the viewer (a damaged or protected document); empty when none.
  QString NoticeText() const;
  // Whether a value is being checked before it is shown.
  bool Checking() const;

  // Page (from 0) and zoom commands of the tool bar.
  int CurrentPage() const;
  void GoToPage(int page);
  void ZoomIn();
  void ZoomOut();
  // The zoom box's entries: fit the width, fit the page, or a percentage.
  void SetZoomChoice(int index);

private:
  void ShowValue();
  void CheckDocument(std::unique_ptr<QTemporaryFile> file);
  void CheckFinished();
  void CheckTimedOut();
  void StopCheck();
  void ShowDocument(std::unique_ptr<QTemporaryFile> file);
  void CloseDocument();
  void UpdatePageControls();
  void ShowZoom();
  void StepZoom(int direction);

  QPdfDocument *FDocument = nullptr;
  QPdfView *FView = nullptr;
  TViewNotice *FNotice = nullptr;
  QAction *FPriorPage = nullptr;
  QAction *FNextPage = nullptr;
  QSpinBox *FPage = nullptr;
  QLabel *FPageCount = nullptr;
  QComboBox *FZoom = nullptr;
  std::unique_ptr<QTemporaryFile> FTempFile;
  // The value being checked: its file and the helper reading it.
  std::unique_ptr<QTemporaryFile> FCheckedFile;
  QProcess *FCheck = nullptr;
  QTimer *FCheckTimer = nullptr;
};

// How long the helper may take to open a document.
constexpr int kPdfCheckMillis = 2000;

// The helper program that opens a document for the view; empty when it is missing.
QString PdfCheckProgram();
// The notices of a document the helper could not open in time, and of a missing
// helper.
QString PdfTimeOutText();
QString PdfCheckMissingText();
// The notice of a document whose reading the user cancelled.
QString PdfCancelledText();

// The text shown for a document that did not load.
QString PdfErrorText(QPdfDocument::Error error);
