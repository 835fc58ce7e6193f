#pragma once

#include <string>

// Reads the archive's table and the length of every data block, as its extraction will, and
// writes nothing: the message the extraction would stop with on the first damage it meets there,
// empty for an archive that reads whole. A target path in the message is expanded with the
// current InstallDir, which the caller sets for this archive; expanding creates no folder.
std::string CheckArchiveWhole(const std::string& archivePath);
