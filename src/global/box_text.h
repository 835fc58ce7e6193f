// Texts as the program's boxes show them.
#pragma once

#include <string>

// The text of the application error box for an escaped error's message: "." added when the
// message is not empty and its last character's code is above that of "." (46). "Нет доступа"
// gets its full stop; "Готово." and "(см. выше)" stay as they are.
std::string ApplicationErrorText(const std::string& message);

// A lone carriage return starts a new line in a message; it becomes CR LF so that every text
// renderer breaks the line there.
std::string WithLineBreaks(const std::string& text);
