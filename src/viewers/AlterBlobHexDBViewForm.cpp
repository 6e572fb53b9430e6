#include "viewers/AlterBlobHexDBViewForm.h"

#include "util/FileByteSource.h"
#include "viewers/BlobTypeUtil.h"
#include "viewers/FieldLink.h"
#include "viewers/HexStatusBar.h"
#include "viewers/HexViewer.h"

#include <QFile>
#include <QVBoxLayout>

TAlterBlobHexDBViewForm::TAlterBlobHexDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("AlterBlobHexDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FViewer = new THexViewer(this);
  FViewer->setObjectName(QStringLiteral("HexEditor"));
  layout->addWidget(FViewer, 1);
  FStatus = new THexStatusBar(FViewer, this);
  layout->addWidget(FStatus);
}

TAlterBlobHexDBViewForm::~TAlterBlobHexDBViewForm() = default;

void TAlterBlobHexDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  // Null shows an empty dump; the temporary file is shared with the other views.
  if (std::shared_ptr<QFile> file = link->ValueFile()) {
    FViewer->SetSource(TFileByteSource::Map(std::move(file)));
    FStatus->SetContentNote(FileTypeNote(link->Prefix(kFileTypeSniffBytes)));
  } else {
    FViewer->CloseSource();
    FStatus->SetContentNote(QString());
  }
}

void TAlterBlobHexDBViewForm::UnloadView() {
  FViewer->CloseSource();
  FStatus->SetContentNote(QString());
  TDBViewForm::UnloadView();
}

void TAlterBlobHexDBViewForm::LoadFromFile() {
  const QString fileName = FileToLoad();
  if (fileName.isEmpty())
    return;
  Link()->LoadFromFile(fileName);
  FViewer->SetSource(TFileByteSource::Open(fileName));
  QFile file(fileName);
  FStatus->SetContentNote(file.open(QIODevice::ReadOnly) ? FileTypeNote(file.read(kFileTypeSniffBytes))
                                                         : QString());
}
