#pragma once

// Creates the importers and exporters of the transfer engine; the application
// object keeps one.
class TLobObjectFactory {
public:
  virtual ~TLobObjectFactory() = default;
  // Nothing to show in this edition.
  virtual void ShowSupportInfo() {}
};
