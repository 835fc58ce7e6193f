// Making one executable of setup.exe and the update in a release folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dtpack/update_folder.h"

namespace dtpack {

struct BundleSummary {
    std::vector<FolderFile> Parts;  // the files carried, in their order
    std::uint64_t Bytes = 0;         // the bundle's size
};

// Writes `out`: `setup` (this project's setup.exe as built: unsigned, carrying nothing) with the
// update archives of `dir`, and its SHA256SUMS and SHA256SUMS.sig when there, appended byte for
// byte after the image and named in its descriptor. Refuses, naming the reason, anything else as
// `setup`, archives that "dtpack check" refuses, a seal that the installer would refuse (judged
// with the key `setup` carries), and a bundle past kMaxBundleBytes. Each part is read once, hashed
// as it is copied. `out` is written beside itself under another name and replaces an old `out`
// only when complete and judged.
// The installer's tests make bundles of seals every run refuses, to see them refused: `Carry` makes
// such a bundle. `dtpack bundle` always refuses them.
enum class RefusedSeal { Refuse, Carry };
BundleSummary WriteBundle(const std::filesystem::path& setup, const std::filesystem::path& out,
                          const std::filesystem::path& dir, RefusedSeal refusedSeal = RefusedSeal::Refuse);

}  // namespace dtpack
