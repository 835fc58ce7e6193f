// What dtpack can know of where the installer puts a stored path without the machine it runs on,
// and how it words a file and a folder of one name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/run_targets.h"

namespace dtpack {

// A stored path (UTF-8) placed as the installer's file calls would get it, each macro standing for
// a folder of its own: %InstallDir% for another one in each archive of a run (`archive`, from 0),
// %WinDir%, %Fonts% and %System32% for the same ones in both. What follows the macro is normalised
// as Windows normalises a path. Paths under different macros are never found to meet: only the
// machine knows where the macros lead. Empty when the stored text alone cannot say where the path
// leads: no macro at its start, a macro further on, a ".." that climbs out of the macro's folder.
std::string ModelledPath(std::string_view utf8, std::size_t archive);

// Meets the entry of a stored path in `targets`, placed as ModelledPath places it; nothing where
// the stored text alone cannot say where it leads.
std::optional<TTargetCollision> MeetStoredPath(TRunTargets& targets, const std::string& utf8, TEntryRef entry);

// Why the later entry cannot be written after `earlier` (the earlier entry, as the line names it).
std::string ClashReason(TTargetClash clash, const std::string& earlier);

}  // namespace dtpack
