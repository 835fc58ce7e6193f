// The descriptor this program reserves for the update a bundle carries (engine/bundle_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bundle_format.h"

// True once dtpack has filled in the running program's descriptor: it carries an update (or a
// descriptor damaged since, which the run then refuses). A setup.exe as built carries nothing.
bool ProgramCarriesUpdate();
// The running program's descriptor as the loader mapped it: part of the image that Windows checked
// the signature of, where the file at the program's path may have been swapped since it started.
std::vector<std::uint8_t> ProgramDescriptor();
// What the vendor called the update the running program carries: empty for a setup.exe that
// carries nothing, a bundle made without a version, or a descriptor that is damaged.
TUpdateIdentity ProgramUpdateIdentity();
