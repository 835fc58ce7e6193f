// The two shared texts of the routines unit.
#pragma once

#include <string>

// The executable's folder without trailing backslash; set once at window creation.
extern std::string SourceDir;
// What "%InstallDir%" stands for; set before each archive is extracted.
extern std::string InstallDir;
