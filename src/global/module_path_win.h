// Where the running executable lies.
#pragma once

#include <cstddef>
#include <string>

// The full path of the running executable, however long; the buffer starts at `firstBufferSize`
// characters and grows until the path fits (tests start it small). Raises EWinError when the
// system cannot name it.
std::string ModuleFileName(std::size_t firstBufferSize = 260);  // MAX_PATH
