// A setup.exe as dtpack reads it: the one as built, which a bundle is made of, and a bundle, whose
// carried update list, check and verify judge with the installer's own judgement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dtpack/archive_inspect.h"
#include "engine/bundle_format.h"
#include "engine/bundle_judgement.h"
#include "engine/seal_signature.h"

namespace dtpack {

struct SetupFile {
    std::filesystem::path Path;
    std::string Shown;  // as the installer's messages name it
    TBundleReading Reading;
    std::optional<TSealKey> Key;  // the vendor's key the program carries; nothing: built without one
    // The descriptor as setup.exe is built: it carries nothing.
    bool AsBuilt() const;
};

// Reads the headers, the descriptor and the key; throws PackError when the file cannot be read.
SetupFile ReadSetupFile(const std::filesystem::path& file);

// True when the file is a setup.exe whose descriptor is not as built: a bundle (or one whose
// descriptor is damaged). Throws PackError when the file cannot be read.
bool IsBundle(const std::filesystem::path& file);

// What the installer finds wrong with the bundle's own bytes before it reads an archive of it: the
// first fault, in its order, with the message it stops with. Sound when every byte is as its
// descriptor says.
TBundleVerdict JudgeBundleFile(const SetupFile& bundle);

// The update archives the bundle carries, in the installer's order.
std::vector<ArchiveSource> CarriedArchives(const SetupFile& bundle);

}  // namespace dtpack
