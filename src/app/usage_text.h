// The text of the box that /? shows: the switches and the exit statuses, one table each, in the
// order the README lists them.
#pragma once

#include <string>
#include <string_view>

#include "engine/bundle_format.h"

struct TSwitchRow {
    std::string_view Name;
    std::string_view Meaning;
};
extern const TSwitchRow kSwitchRows[4];

// Lines joined by "\n"; a dash between a switch and its meaning, a tab between a status and its.
// An update that names itself is named first.
std::string UsageText(const TUpdateIdentity& identity = {});
// The line that names the update, when it names itself; empty otherwise.
std::string IdentityLine(const TUpdateIdentity& identity);
