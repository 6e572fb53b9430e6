#pragma once

#include <QString>

#include <memory>

class TTaskSession;
class TOutputer;
class TConvertStatus;
class TLobConverter;
class TLobImporter;
class TLobExporter;

// Runs one task with an output sink: hands the task to its converter, binds the
// outputer to the converter's status and turns a failed run into an output line and
// an error on the logger "Global" instead of an exception.
class TSessionExecutor {
public:
  virtual ~TSessionExecutor() = default;
  virtual void SetSession(TTaskSession *task) { Session = task; }
  // A whole run; false when it raised. A task of the wrong kind or an outputer that
  // is not a conversion outputer raises before the run starts.
  virtual bool Execute() = 0;
  // Ends the running conversion before its next record.
  virtual void Stop() = 0;
  void SetOutputer(TOutputer *outputer) { Outputer = outputer; }
  // The counters of the last run.
  virtual const TConvertStatus &ConvertStatus() const = 0;

  TTaskSession *Session = nullptr; // not owned
  TOutputer *Outputer = nullptr;   // not owned

protected:
  // Steps 2 to 6 of a run, shared by both executors.
  bool RunConverter(TLobConverter &converter, const QString &executorName, const QString &reportText);
};

class TLobImportSessionExecutor : public TSessionExecutor {
public:
  // Without a converter, the application's LOB object factory makes one.
  explicit TLobImportSessionExecutor(std::unique_ptr<TLobImporter> converter = nullptr);
  ~TLobImportSessionExecutor() override;
  bool Execute() override;
  void Stop() override;
  const TConvertStatus &ConvertStatus() const override;

  std::unique_ptr<TLobImporter> Converter;
};

class TLobExportSessionExecutor : public TSessionExecutor {
public:
  explicit TLobExportSessionExecutor(std::unique_ptr<TLobExporter> converter = nullptr);
  ~TLobExportSessionExecutor() override;
  bool Execute() override;
  void Stop() override;
  const TConvertStatus &ConvertStatus() const override;

  std::unique_ptr<TLobExporter> Converter;
};
