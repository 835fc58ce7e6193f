// The outcome record of one update run.
#pragma once

#include <string>

struct TMessages {
    std::string Error;  // empty while all goes well; the first failure as a finished sentence
    // An entry was skipped (the user's Ignore, or the Cancel of a question closed because the
    // program is ending): the run goes on, but the update is not complete.
    bool Skipped = false;
};
