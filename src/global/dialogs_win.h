// The system's error box and the program's own confirmation dialog.
#pragma once

#include <string>

#include "global/dialog_buttons.h"

// The system message box: error icon, OK, topmost, brought to the foreground; owned by the active
// window if any. An empty caption shows "Ошибка".
void ShowError(const std::string& caption, const std::string& text);
// Beeps once, then asks in the modal confirmation dialog; returns the chosen button's result, or
// mrCancel when the dialog is closed or the program is ending.
int AskUser(const std::string& text, unsigned buttons);
