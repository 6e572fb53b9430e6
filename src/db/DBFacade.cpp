#include "db/DBFacade.h"

#include "dataaccess/Connection.h"
#include "db/DBObjectFactory.h"

bool TDBFacade::Logoff() {
  if (!FFactory)
    return true;
  FFactory->GetConnection()->Disconnect();
  return !FFactory->GetConnection()->Connected();
}

bool TDBFacade::IsConnected() const { return FFactory && FFactory->GetConnection()->Connected(); }
