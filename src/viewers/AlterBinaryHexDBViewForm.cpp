/*
 * Shows a short binary field in a hex viewer that reads an in-memory buffer holding a copy of the
 * value's bytes. Loading a view copies the field into the buffer and gives the viewer a byte
 * source over it. Saving copies the field into the buffer again before writing it out. Loading a
 * file first closes the viewer's source, then replaces the buffer, stores it in the field and
 * shows it again.
 */
#include "viewers/AlterBinaryHexDBViewForm.h"

#include "util/BufferByteSource.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "viewers/FieldLink.h"
#include "viewers/HexStatusBar.h"
#include "viewers/HexViewer.h"
#include "viewers/StreamUtil.h"

#include <QFile>
#include <QVBoxLayout>

TAlterBinaryHexDBViewForm::TAlterBinaryHexDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("AlterBinaryHexDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FViewer = new THexViewer(this);
  FViewer->setObjectName(QStringLiteral("HexEditor"));
  layout->addWidget(FViewer, 1);
  layout->addWidget(new THexStatusBar(FViewer, this));
}

TAlterBinaryHexDBViewForm::~TAlterBinaryHexDBViewForm() {
  // The viewer reads the stream: it lets go first.
  FViewer->CloseSource();
}

void TAlterBinaryHexDBViewForm::ShowStream() {
  // The source reads FStream directly. UnloadView and LoadFromFile therefore close it before they
  // replace the buffer's bytes.
  FViewer->SetSource(std::make_unique<TBufferByteSource>(FStream));
}

void TAlterBinaryHexDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  BytesToStream(link->AsBytes(), &FStream);
  ShowStream();
}

void TAlterBinaryHexDBViewForm::UnloadView() {
  FViewer->CloseSource();
  BytesToStream(QByteArray(), &FStream);
  TDBViewForm::UnloadView();
}

void TAlterBinaryHexDBViewForm::SaveToFile() {
  const QString fileName = FileToSave();
  if (fileName.isEmpty())
    return;
  BytesToStream(Link()->AsBytes(), &FStream);
  WriteWholeFile(fileName, FStream.data());
  ShowSaved(fileName);
}

void TAlterBinaryHexDBViewForm::LoadFromFile() {
  const QString fileName = FileToLoad();
  if (fileName.isEmpty())
    return;
  FViewer->CloseSource();
  QFile file(fileName);
  // A file that cannot be opened throws before the buffer or the field is touched. The viewer's
  // source is already closed by then, so the dump is left empty.
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
  BytesToStream(file.readAll(), &FStream);
  Link()->SetAsBytes(StreamToBytes(&FStream));
  ShowStream();
}
