// A setup.exe as dtpack reads it: the one as built, which a bundle is made of, and a bundle, whose
// carried update list, check and verify judge as they judge archives in a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dtpack/archive_inspect.h"
#include "engine/bundle_format.h"

namespace dtpack {

struct SetupFile {
    std::filesystem::path Path;
    std::uintmax_t Size = 0;
    std::optional<TPeLayout> Layout;                // nothing: no PE32+ image
    std::vector<std::uint8_t> DescriptorBytes;      // empty: no descriptor section
    std::optional<TBundleDescriptor> Descriptor;    // nothing: the section's bytes are no descriptor
    // The descriptor as setup.exe is built: it carries nothing.
    bool AsBuilt() const;
};

// Reads the headers and the descriptor; throws PackError when the file cannot be read.
SetupFile ReadSetupFile(const std::filesystem::path& file);

// True when the file is a setup.exe whose descriptor is not as built: a bundle (or one whose
// descriptor is damaged). Throws PackError when the file cannot be read.
bool IsBundle(const std::filesystem::path& file);

// How messages name a file the bundle carries: "<bundle>\UpdatesMap.dt".
std::string CarriedName(const std::filesystem::path& bundle, std::string_view name);

// What the installer finds wrong with the bundle's own bytes before it reads an archive of it, one
// sentence each: a damaged descriptor, a size other than the descriptor's, an image or a part whose
// SHA-256 differs. Empty when every byte is as its descriptor says.
std::vector<std::string> BundleProblems(const SetupFile& bundle);

// The update archives the bundle carries, in the installer's order.
std::vector<ArchiveSource> CarriedArchives(const SetupFile& bundle);

}  // namespace dtpack
