// The plain files of a folder: what the engine's cleanups may remove.
#pragma once

#include <functional>
#include <string>

// Calls `each` with the name of every plain file in `folder` that matches `pattern`: a folder or a
// link under such a name is not a file of ours, and is passed over.
void ForEachPlainFile(const std::string& folder, const std::string& pattern,
                      const std::function<void(const std::string& name)>& each);
