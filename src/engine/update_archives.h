// The update archives that lie beside the installer, in the order they are extracted, and the
// subfolder of the installation folder that "%InstallDir%" stands for while each is extracted.
#pragma once

#include <string_view>

struct TUpdateArchive {
    std::string_view FileName;
    std::string_view Subfolder;  // with its leading backslash
};

inline constexpr TUpdateArchive kUpdateArchives[] = {
    {"UpdatesMap.dt", "\\VelmoraMap"},
    {"UpdatesWork.dt", "\\VelmoraWork"},
};
