// The outcome record of one update run.
#pragma once

#include <string>

struct TMessages {
    std::string Error;  // empty while all goes well; the first failure as a finished sentence
};
