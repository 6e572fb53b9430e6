#pragma once

class TDBObjectFactory;

// What the main window needs of the database session: log-off and the state.
class TDBFacade {
public:
  void UseDBObjectFactory(TDBObjectFactory *factory) { FFactory = factory; }
  // Closes the connection, then the SSH tunnel; true when the connection is closed
  // afterwards.
  bool Logoff();
  bool IsConnected() const;

private:
  TDBObjectFactory *FFactory = nullptr; // not owned
};
