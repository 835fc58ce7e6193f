// Making one executable of setup.exe and the update in a release folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bundle_format.h"

namespace dtpack {

struct BundleSummary {
    std::vector<std::string> Parts;  // the file names carried, in their order
    std::uint64_t Bytes = 0;         // the bundle's size
};

// Writes `out`: `setup` (this project's setup.exe as built: unsigned, carrying nothing) with the
// update archives of `dir`, and its SHA256SUMS and SHA256SUMS.sig when there, appended byte for
// byte after the image and named in its descriptor. Refuses, naming the reason, anything else as
// `setup`, archives that "dtpack check" refuses, and a bundle past kMaxBundleBytes. `out` is
// written beside itself under another name and replaces an old `out` only when complete. The
// descriptor names the update as `identity` says (judged by the caller).
BundleSummary WriteBundle(const std::filesystem::path& setup, const std::filesystem::path& out,
                          const std::filesystem::path& dir, const TUpdateIdentity& identity = {});

}  // namespace dtpack
