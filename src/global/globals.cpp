/*
 * Defines the two shared strings, both empty until code assigns them.
 */
#include "global/globals.h"

std::string SourceDir;
std::string InstallDir;
