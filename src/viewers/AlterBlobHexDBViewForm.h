#pragma once

#include "viewers/DBViewForm.h"

#include <QBuffer>

#include <memory>

class THexStatusBar;
class THexViewer;
class TValueSpool;

// "Hex" of a large object: a read-only hexadecimal viewer over the value's
// temporary file, read in place, so that a value of any size opens at once and only
// the lines on screen are held. The beginning shows before the file is written; the
// dump grows as the rest arrives. The value changes only by loading a file.
class TAlterBlobHexDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterBlobHexDBViewForm(QWidget *parent = nullptr);
  ~TAlterBlobHexDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Hex"); }
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;
  void LoadFromFile() override;

  THexViewer *Viewer() const { return FViewer; }
  THexStatusBar *StatusBar() const { return FStatus; }
  // The value's file is still being written.
  bool Streaming() const;
  const std::shared_ptr<TValueSpool> &Spool() const { return FSpool; }

private:
  void SpoolEnded();

  std::shared_ptr<TValueSpool> FSpool;
  // A value no longer than its beginning.
  std::unique_ptr<QBuffer> FHead;
  THexViewer *FViewer = nullptr;
  // Names the value's file type (from its beginning) after the size.
  THexStatusBar *FStatus = nullptr;
};
