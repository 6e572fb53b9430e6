#pragma once

// Installs what the core needs from the widget library: the error dialog and
// window mode (the user-interface application and the main window).
void RegisterWidgetServices();
