#include "db/DBFacade.h"

#include "dataaccess/Connection.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"

bool TDBFacade::Logoff() {
  if (!FFactory)
    return true;
  // The logon object closes the connection and then the SSH tunnel under it.
  FFactory->GetDBLogon()->Logoff();
  return !FFactory->GetConnection()->Connected();
}

bool TDBFacade::IsConnected() const { return FFactory && FFactory->GetConnection()->Connected(); }
