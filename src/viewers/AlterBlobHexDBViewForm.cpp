/*
 * Shows a large-object field in a hex viewer and chooses a byte source by how much of the value is
 * at hand. A null value closes the source. A value that fits in its first 64 KiB is shown from a
 * buffer this form owns. A value whose spool has finished is mapped from the spool's file. Any
 * other value is read through a spool source seeded with the head, and the spool's Grew and Ended
 * signals resize the dump. Before the spool is released, its connections to this form are dropped.
 */
#include "viewers/AlterBlobHexDBViewForm.h"

#include "util/BufferByteSource.h"
#include "util/FileByteSource.h"
#include "viewers/BlobTypeUtil.h"
#include "viewers/FieldLink.h"
#include "viewers/HexStatusBar.h"
#include "viewers/HexViewer.h"
#include "viewers/SpoolByteSource.h"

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

namespace {
// Read on its own before the rest: more than a screen of lines.
constexpr qint64 kHexHeadBytes = 64 * 1024;
} // namespace

void TAlterBlobHexDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  // Without this, Ended from the previous value's spool could still reach SpoolEnded after another
  // value has been loaded.
  if (FSpool)
    FSpool->disconnect(this);
  FSpool.reset();
  // Null shows an empty dump.
  if (link->IsNull()) {
    FViewer->CloseSource();
    FStatus->SetContentNote(QString());
    return;
  }
  // The beginning shows at once; the rest is read into the value's temporary file
  // (shared with the other views) while the window stays painted, and the dump
  // grows as it arrives.
  QByteArray head = link->Prefix(kHexHeadBytes);
  FStatus->SetContentNote(FileTypeNote(head.left(kFileTypeSniffBytes)));
  // A value no longer than the head needs no spool. The buffer is kept in FHead so that it lives
  // as long as the viewer's source over it.
  if (link->PrefixIsWhole(kHexHeadBytes)) {
    FHead = std::make_unique<QBuffer>();
    FHead->setData(head);
    FHead->open(QIODevice::ReadOnly);
    FViewer->SetSource(std::make_unique<TBufferByteSource>(*FHead));
    return;
  }
  FSpool = link->ValueSpool();
  // A spool that is already complete is mapped whole and needs no signals.
  if (FSpool->Done()) {
    FViewer->SetSource(TFileByteSource::Map(FSpool->File()));
    return;
  }
  FViewer->SetSource(std::make_unique<TSpoolByteSource>(FSpool, std::move(head)));
  connect(FSpool.get(), &TValueSpool::Grew, FViewer, &THexViewer::SourceResized);
  connect(FSpool.get(), &TValueSpool::Ended, this, &TAlterBlobHexDBViewForm::SpoolEnded);
}

void TAlterBlobHexDBViewForm::SpoolEnded() {
  FViewer->SourceResized();
  // The note changes only when the spool stopped with an error. A normal end just resizes the dump
  // to its final length.
  if (FSpool && FSpool->Stopped() && !FSpool->Error().isEmpty())
    FStatus->SetContentNote(QStringLiteral("Only the beginning is shown: ") + FSpool->Error());
}

// True while the spool exists and has neither finished nor stopped. It is false for null values,
// for values that fit in the head and for loaded files.
bool TAlterBlobHexDBViewForm::Streaming() const { return FSpool && !FSpool->Done() && !FSpool->Stopped(); }

void TAlterBlobHexDBViewForm::UnloadView() {
  FViewer->CloseSource();
  if (FSpool)
    FSpool->disconnect(this);
  FSpool.reset();
  FHead.reset();
  FStatus->SetContentNote(QString());
  TDBViewForm::UnloadView();
}

void TAlterBlobHexDBViewForm::LoadFromFile() {
  const QString fileName = FileToLoad();
  if (fileName.isEmpty())
    return;
  // The field takes the file first. The viewer then reads the chosen file itself, and the type
  // note comes from the file's first bytes, or stays blank when the file cannot be opened.
  Link()->LoadFromFile(fileName);
  if (FSpool)
    FSpool->disconnect(this);
  FSpool.reset();
  FHead.reset();
  FViewer->SetSource(TFileByteSource::Open(fileName));
  QFile file(fileName);
  FStatus->SetContentNote(file.open(QIODevice::ReadOnly) ? FileTypeNote(file.read(kFileTypeSniffBytes))
                                                         : QString());
}
