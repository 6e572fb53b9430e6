/*
 * Hosts a TDBXmlEdit that fills the form and hands it the field link. On load the base form takes
 * the link first; on unload the editor lets go of it before the base form does.
 */
#include "viewers/XmlDBViewForm.h"

#include "viewers/DBXmlEdit.h"

#include <QVBoxLayout>

TXmlDBViewForm::TXmlDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("XmlDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FEdit = new TDBXmlEdit(this);
  layout->addWidget(FEdit);
}

TXmlDBViewForm::~TXmlDBViewForm() = default;

QString TXmlDBViewForm::GetFileFilter() const { return QStringLiteral("Xml file (*.xml)|*.xml"); }

void TXmlDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  FEdit->SetLink(link);
}

void TXmlDBViewForm::UnloadView() {
  FEdit->SetLink(nullptr);
  TDBViewForm::UnloadView();
}
