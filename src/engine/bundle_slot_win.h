// The descriptor this program reserves for the update a bundle carries (engine/bundle_format.h).
#pragma once

#include <cstdint>
#include <vector>

// True once dtpack has filled in the running program's descriptor: it carries an update (or a
// descriptor damaged since, which the run then refuses). A setup.exe as built carries nothing.
bool ProgramCarriesUpdate();
// The running program's descriptor as the loader mapped it: part of the image that Windows checked
// the signature of, where the file at the program's path may have been swapped since it started.
std::vector<std::uint8_t> ProgramDescriptor();
