// The text of the box that /? shows: the switches and the exit statuses, one table each, in the
// order the README lists them.
#pragma once

#include <string>
#include <string_view>

struct TSwitchRow {
    std::string_view Name;
    std::string_view Meaning;
};
extern const TSwitchRow kSwitchRows[4];

// Lines joined by "\n"; a tab between a switch or a status and its meaning.
std::string UsageText();
