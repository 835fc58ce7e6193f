// One extraction of an archive file as a later run of the program would do it, with a scripted
// host that asks nothing of the test.
#pragma once

#include <string>

// The message the extraction stored; empty when it went well.
std::string ExtractOnce(const std::string& archive, const std::string& installDir);
