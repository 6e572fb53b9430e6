#include "transfer/TransferHost.h"

namespace {
TTransferHost *InstalledHost = nullptr;
}

TTransferHost *TTransferHost::Installed() { return InstalledHost; }

void TTransferHost::Install(TTransferHost *host) { InstalledHost = host; }
