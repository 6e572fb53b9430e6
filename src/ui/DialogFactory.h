#pragma once

// Shows the start-a-task dialog at most once per run, when the user wants it.
class TDialogFactory {
public:
  // True when it showed the dialog now.
  bool ShowLaunchDialogOnce();
  bool LaunchShown() const { return FLaunchShown; }

private:
  bool FLaunchShown = false;
};
