#pragma once

// Creates the importers and exporters of the transfer engine.
// Start-up placeholder until the conversion framework exists.
class TLobObjectFactory {
public:
  virtual ~TLobObjectFactory() = default;
};
