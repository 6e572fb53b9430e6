#pragma once

#include "viewers/DBViewForm.h"

class TDBXmlEdit;

// "Xml": the value as an XML document in a tree with its attributes and source,
// edited in place; the whole document is written back after each change.
class TXmlDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TXmlDBViewForm(QWidget *parent = nullptr);
  ~TXmlDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Xml"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;

  TDBXmlEdit *Editor() const { return FEdit; }

private:
  TDBXmlEdit *FEdit = nullptr;
};
