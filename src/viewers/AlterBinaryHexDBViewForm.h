#pragma once

#include "viewers/DBViewForm.h"

#include <QBuffer>

class THexViewer;

// "Hex" of a short binary field: the value as bytes in a stream of its own, shown
// by a read-only hexadecimal viewer. The value changes only by loading a file.
class TAlterBinaryHexDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterBinaryHexDBViewForm(QWidget *parent = nullptr);
  ~TAlterBinaryHexDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Hex"); }
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;
  void SaveToFile() override;
  void LoadFromFile() override;

  THexViewer *Viewer() const { return FViewer; }
  const QBuffer &Stream() const { return FStream; }

private:
  void ShowStream();

  QBuffer FStream;
  THexViewer *FViewer = nullptr;
};
