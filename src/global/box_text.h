// Texts as the program's boxes show them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The text of the application error box for an escaped error's message: "." added when the
// message is not empty and its last character's code is above that of "." (46). "Нет доступа"
// gets its full stop; "Готово." and "(см. выше)" stay as they are.
std::string ApplicationErrorText(const std::string& message);

// A lone carriage return starts a new line in a message; it becomes CR LF so that every text
// renderer breaks the line there.
std::string WithLineBreaks(const std::string& text);

// A box wraps its text at blanks only: a run of characters without one (a long path) that is wider
// than the box would be cut at its edge. Each such run of `text` wider than `maxWidth`, as `width`
// measures a piece of UTF-8 text, gets line breaks (CR LF) so that every piece fits: after the last
// backslash that keeps the piece within the width, else after the last whole character that does
// (at least one character a line). Runs that fit, blanks and existing line breaks stay as they are.
std::string WithLongRunsBroken(const std::string& text, int maxWidth,
                               const std::function<int(std::string_view)>& width);
