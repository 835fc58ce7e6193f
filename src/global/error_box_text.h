// The text of the application error box for an escaped error's message.
#pragma once

#include <string>

// The message with "." added when it is not empty and its last character's code is above that of
// "." (46): "Нет доступа" gets its full stop, "Готово." and "(см. выше)" keep theirs as they are.
std::string ApplicationErrorText(const std::string& message);
