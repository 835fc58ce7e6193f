// Names from archives and command lines as they may safely reach a terminal.
#pragma once

#include <string>
#include <string_view>

namespace dtpack {

// The UTF-8 text with its control characters written out: C0 controls and DEL as \xNN, C1 controls
// (U+0080..U+009F) as \u00NN, so that a stored name cannot move the cursor or recolour a terminal.
std::string Printable(std::string_view utf8);

}  // namespace dtpack
