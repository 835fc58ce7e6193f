// The names under which an entry's files wait: the new contents (in the run's staging folder
// inside the target's folder) before they replace the target, and the copy of its old bytes
// (beside the target) while it is written over in place. A run killed in between leaves them; a
// later run knows them by these names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "~<name>.<suffix>.tmp", the suffix as 8 lowercase hex digits.
std::string TempNameFor(std::string_view name, std::uint32_t suffix);
// "~<hash>-<suffix>.tmp", for a name too long to carry the additions: the hash (8 lowercase hex
// digits of the name's FNV-1a) still ties the file to its target.
std::string ShortTempNameFor(std::string_view name, std::uint32_t suffix);
// True only for the two forms above for this very name (bytes compared exactly), whatever suffix.
bool IsTempNameFor(std::string_view candidate, std::string_view name);
// True for either form, whatever the name: what a staging folder of a killed run may hold.
bool IsTempName(std::string_view candidate);

// "~<suffix>.stage": the folder of a run inside a target folder where the entries' new contents
// are written before they are renamed over their targets.
std::string StagingFolderName(std::uint32_t suffix);
// True only for that form, whatever suffix.
bool IsStagingFolderName(std::string_view candidate);
