// The fonts folder as the folder macros need it on every expansion, kept while the registry
// reports no change to the keys it was read from: asking whether anything changed costs one wait
// on an event, where reading opens two keys. A change of the value, its deletion, its creation
// where it was missing, or a value of the wrong type is reported before the next Get, which then
// reads anew (and raises as a read always does). A value that cannot be read is never kept.
//
// Whoever owns one decides how long it is kept: the application object for the program's runs
// (TApplication::FontsFolder), a test for its own expansions.
#pragma once

#include <string>
#include <vector>

#include "global/registry_watch_win.h"

class TFontsFolder {
public:
    const std::string& Get();

private:
    // One wait for both keys; a failed wait counts as a change.
    bool AnyChanged() const;

    std::vector<TRegistryWatch> watches_;  // the user's key, and the machine's when it was read
    std::string path_;
    bool kept_ = false;
};
