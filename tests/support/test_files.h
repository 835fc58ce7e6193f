// Files and folders for the Windows tests, named in UTF-8 as the engine names them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/file_checks.h"

std::string ReadBytes(const std::string& path);  // fails the test when unreadable
DWORD Attributes(const std::string& path);
std::int64_t FileSize(const std::string& path);  // -1 when the file is missing
void SetAttributes(const std::string& path, DWORD attributes);
// Names of the files below `folder`, at any depth, that look like the engine's temporary files.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder);
// The engine's staging folders below `folder`, at any depth.
std::vector<std::string> StagingFoldersBelow(const std::string& folder);
// The records of runs (engine/staging_win.h) that name a staging folder below `folder`.
std::vector<std::string> StagingRecordsNaming(const std::string& folder);
// The name the file has on the Unix side under Wine; empty elsewhere, and under Wine too when
// INSTALLER_TESTS_HIDE_UNIX_SIDE=1 (a run that shows what the tests do on Windows).
std::string UnixFileName(const std::string& path);
bool UnixSideHidden();
// Bytes that differ from position to position, so that a block written at the wrong place shows;
// another seed gives other bytes.
std::string Pattern(std::size_t size, int seed);
// "e03.txt" for entry 3 and extension ".txt": names that sort in table order.
std::string NumberedName(int entry, const char* extension);
