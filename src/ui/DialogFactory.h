#pragma once

class TWindowServices;

// Shows the start-a-task dialog at most once per run, when the user wants it.
class TDialogFactory {
public:
  // services: where the dialog comes from (kept, not owned).
  explicit TDialogFactory(const TWindowServices &services) : FServices(services) {}
  // True when it showed the dialog now.
  bool ShowLaunchDialogOnce();
  bool LaunchShown() const { return FLaunchShown; }

private:
  const TWindowServices &FServices;
  bool FLaunchShown = false;
};
