#pragma once

// Installs what the core needs from the widget library: the error dialog and
// window mode (the user-interface application and the main window).
void RegisterWidgetServices();
// What window mode adds once the user-interface application exists: the logon
// dialog of the logon object, the question about unknown SSH server keys and the
// create-table dialog.
void InstallWindowServices();
// Names the program to the desktop: its name, desktop entry and icon. No display
// name is set, because the platform would add it to every window title, and the
// main window's title begins with the program's name already.
void NameApplication();
