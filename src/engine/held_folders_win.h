// The folders the update writes in, each reached from its volume's root one name at a time
// through handles, never through a link, and held without delete sharing until the run ends. The
// run is elevated, and a folder under a drive's root can be made and changed by any user: a
// junction or a symbolic link on the way to a target would carry the administrator's writes to
// where that user chose. Held, a folder on the way cannot be renamed, moved or removed, so the way
// the check walked is the way the writes take.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

#include "global/handles_win.h"

class THeldFolders {
public:
    // Holds `folder` (a full path: a drive letter's, or a network share's) and every folder above
    // it, each opened relative to the one above without following a link. A folder missing from
    // some name on is no fault: the part that is there is held, the rest is made at its turn.
    // Returns the path, as named, of the first link on the way (a junction or mount point, a
    // symbolic link), or empty when there is none.
    std::string Hold(const std::string& folder);

    // The held handle of `folder`, or nullptr when it is not held.
    HANDLE Find(const std::string& folder) const;

private:
    struct THeld {
        UniqueHandle Handle;
        std::wstring Final;  // the path Windows gives the open folder; empty when it gives none
    };
    std::unordered_map<std::string, THeld> held_;  // by path, folded as Windows folds names
};

// True when the open file may be written through the name `path` (extended-length) it was opened
// by: it has that one name and is no link. Written through, a second name (a hard link) of
// another file, or a link, would change that other file.
bool WrittenOnlyThroughItsName(HANDLE file, const std::wstring& path);
