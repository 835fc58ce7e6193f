// The program's own modal confirmation dialog: question icon, text, a centred row of buttons.
#pragma once

#include <string>

// Shows the dialog modally in a message loop of its own and returns the chosen button's result,
// or mrCancel when the window is closed or a quit request arrives (which is then recorded).
int RunConfirmDialog(const std::string& text, unsigned buttons);
