#include "dtpack/stored_path.h"

#include "dtpack/pack_error.h"
#include "engine/archive_table.h"
#include "global/cp1251.h"
#include "global/text.h"

namespace dtpack {

std::string EncodeStoredPath(std::string_view utf8) {
    const std::string quoted = "stored path \"" + std::string(utf8) + "\"";
    const auto bytes = Utf8ToCp1251(utf8);
    if (!bytes)
        throw PackError(quoted + " holds a character that Windows-1251 cannot encode, or is not valid UTF-8");
    // A NUL would end the path early and shift the rest of the table.
    if (bytes->find('\0') != std::string::npos) throw PackError(quoted + " holds a NUL character");
    const TSplitPath split = SplitFilePath(*bytes);
    if (split.Folder.empty())
        throw PackError(quoted + " has no folder part: it needs one before its last backslash, "
                                 "as in %InstallDir%\\name.txt");
    if (split.Name.empty()) throw PackError(quoted + " has an empty file name");
    if (bytes->size() > kMaxStoredPathBytes)
        throw PackError("a stored path of " + std::to_string(bytes->size()) + " bytes is longer than " +
                        std::to_string(kMaxStoredPathBytes) + ": the installer refuses the archive");
    return *bytes;
}

}  // namespace dtpack
