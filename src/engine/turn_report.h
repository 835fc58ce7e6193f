// What the turn of an entry committed ahead of its turn tells, prepared on the window's thread when
// the entry was handed to the workers: that turn only reports, and nothing on its way allocates.
#pragma once

#include <string>

struct TTurnReport {
    std::string Label;   // the label's text while the entry is extracted
    std::string Target;  // the target as the messages and the log name it
};
