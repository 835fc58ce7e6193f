// Bundles for the tests: made by dtpack's own code from a program as built and a release folder,
// and damaged as a broken download damages them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/bundle_format.h"

// Writes `bundle`: the built program `program` (beside the test program: setup.exe,
// setup_keyed.exe, ...) carrying the update in the folder `release`, as `dtpack bundle` makes it,
// but for a seal every run refuses, which `dtpack bundle` refuses to carry and this carries.
void MakeBundle(const std::string& release, const std::string& bundle, const std::string& program = "setup.exe");

// The bundle's descriptor and the place of the program's headers in it, as read from its file.
struct TBundleLayout {
    TPeLayout Layout;
    TBundleDescriptor Descriptor;
};
TBundleLayout BundleLayoutOf(const std::string& bundle);

// A broken download: one byte changed, or the file ending early.
void FlipByteAt(const std::string& path, std::uint64_t offset);
void CutFileTo(const std::string& path, std::uint64_t size);
