#pragma once

#include "transfer/LobConverter.h"

#include <memory>

class QSaveFile;

// Concatenates the LOB values of a table's rows into one file, each non-null value
// followed by CR LF. The file appears when the run ends (also a stopped one), and
// not at all when the run fails.
class TLobMerger : public TLobConverter {
public:
  explicit TLobMerger(TDBObjectFactory *factory = nullptr);
  ~TLobMerger() override;

  void SetSchema(const QString &value) { Schema = value; }
  void SetTable(const QString &value) { Table = value; }
  void SetWhere(const QString &value) { Where = value; }
  void SetLobField(const QString &value) { LobField = value; }
  void SetOutputFile(const QString &value) { OutputFile = value; }

  // The statement that reads the values.
  QString BuildStatement() const;

  QString Schema;
  QString Table;
  QString Where;
  QString LobField;
  QString OutputFile;
  std::unique_ptr<QSaveFile> OutputStream;

protected:
  void BeforeConvert() override;
  void EndConvert() override;
  void AfterConvert() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CalculateTotal() override;

  void OpenSource();
  void AppendCurrent();
};
