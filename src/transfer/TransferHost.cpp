/*
 * Holds the installed transfer host in a file-local pointer, which TScope sets and Installed
 * reads.
 */
#include "transfer/TransferHost.h"

namespace {
TTransferHost *InstalledHost = nullptr;
}

TTransferHost *TTransferHost::Installed() { return InstalledHost; }

TTransferHost::TScope::TScope(TTransferHost *host) : THookScope(InstalledHost, host) {}
