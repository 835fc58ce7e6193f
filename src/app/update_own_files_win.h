// The files of the update itself, which nothing the program writes may ever replace: the running
// program, the archives and the seal beside it.
#pragma once

#include <string>

// True when `path` names one of the update's own files in the folder of `programPath` (the running
// program): the program itself, "UpdatesMap.dt", "UpdatesWork.dt", "SHA256SUMS" or
// "SHA256SUMS.sig". Compared as Windows sees files, not as they are spelt: an existing file by its
// identity (so case, short names, ".." and links make no difference), a missing one by its folder's
// identity and its name without regard to case. A relative `path` is resolved against the current
// folder.
bool IsUpdateOwnFile(const std::string& path, const std::string& programPath);
