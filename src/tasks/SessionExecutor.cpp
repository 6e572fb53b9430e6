/*
 * Runs LOB import and export sessions. Each executor owns a converter, either passed in or made by
 * the installed host's factory, hands it the typed session and runs it through RunConverter, which
 * wires up the outputer, catches errors and reports exceptions collected during the run.
 */
#include "tasks/SessionExecutor.h"

#include "log/ExceptionStat.h"
#include "log/Logger.h"
#include "transfer/ConvertOutputer.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LobObjectFactory.h"
#include "transfer/TransferHost.h"
#include "util/Exception.h"

namespace {
// Raises when no host is installed or the host has no factory, so an executor cannot be built
// without a converter.
const TLobObjectFactory &AppLobObjectFactory() {
  const TTransferHost *host = TTransferHost::Installed();
  if (!host)
    throw EGravelin(QStringLiteral("TGravelin not create."));
  const TLobObjectFactory *factory = host->CurrentLobObjectFactory();
  if (!factory)
    throw EGravelin(QStringLiteral("TLobObjectFactory not create."));
  return *factory;
}

// A checked downcast: a session of the wrong class raises instead of yielding null.
template <class T> T *Cast(TTaskSession *task) {
  auto *typed = dynamic_cast<T *>(task);
  if (!typed)
    throw EGravelin(QStringLiteral("Invalid class typecast"));
  return typed;
}
} // namespace

bool TSessionExecutor::RunConverter(TLobConverter &converter, const QString &executorName,
                                    const QString &reportText) {
  // The outputer must be a TConvertOutputer; it is pointed at the converter's status and attached
  // before the run, so progress shows while the run works.
  auto *outputer = dynamic_cast<TConvertOutputer *>(Outputer);
  if (!outputer)
    throw EGravelin(QStringLiteral("Invalid class typecast"));
  outputer->Status = &converter.Status();
  outputer->Attach();
  // The notice after the run speaks of this run only: an error logged before it
  // (a failed logon, a faulty statement elsewhere) is not the run's.
  TExceptionStat::Clear();
  bool result = false;
  try {
    // A run cut short by a lost connection did not do what it was asked.
    result = converter.Execute() && !converter.ConnectionLost;
  } catch (const std::exception &e) {
    const QString message = ExceptionMessage(e);
    outputer->Output(message);
    TLog::Global()->Error(QStringLiteral("In ") + executorName + QStringLiteral(".Execute, ") + message);
    result = false;
  }
  // Runs on both paths, so errors counted during the run are reported even after a caught
  // exception.
  TExceptionStat::ReportIfAny(reportText);
  return result;
}

TLobImportSessionExecutor::TLobImportSessionExecutor(std::unique_ptr<TLobImporter> converter)
    : Converter(converter ? std::move(converter) : AppLobObjectFactory().CreateImporter()) {}

TLobImportSessionExecutor::~TLobImportSessionExecutor() = default;

bool TLobImportSessionExecutor::Execute() {
  // Session must be a TLobImportSession; it is handed to the converter on every Execute.
  Converter->ImportSession = Cast<TLobImportSession>(Session);
  return RunConverter(*Converter, QStringLiteral("TLobImportSessionExecutor"),
                      QStringLiteral("Lob Import Has Exception."));
}

void TLobImportSessionExecutor::Stop() { Converter->Stop(); }

const TConvertStatus &TLobImportSessionExecutor::ConvertStatus() const { return Converter->Status(); }

TLobExportSessionExecutor::TLobExportSessionExecutor(std::unique_ptr<TLobExporter> converter)
    : Converter(converter ? std::move(converter) : AppLobObjectFactory().CreateExporter()) {}

TLobExportSessionExecutor::~TLobExportSessionExecutor() = default;

bool TLobExportSessionExecutor::Execute() {
  Converter->ExportSession = Cast<TLobExportSession>(Session);
  return RunConverter(*Converter, QStringLiteral("TLobExportSessionExecutor"),
                      QStringLiteral("Lob Export Has Exception."));
}

void TLobExportSessionExecutor::Stop() { Converter->Stop(); }

const TConvertStatus &TLobExportSessionExecutor::ConvertStatus() const { return Converter->Status(); }
