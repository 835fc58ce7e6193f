#pragma once

#include <string_view>

// Appended to the installation path: its presence shows that the folder holds the programs.
inline constexpr std::string_view kInstalledProgramFile = "\\VelmoraMap\\velmoramap.exe";
