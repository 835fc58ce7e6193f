// Files and folders reached through handles: a folder is opened once, checked by its handle, and
// what lies in it is listed, opened and deleted relative to that handle, so that nothing renamed,
// moved or swapped for a link between a check and a use can redirect what the program does.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/staging_record.h"
#include "global/handles_win.h"

// The volume and file ID of an open file or folder; nothing when the system cannot say.
std::optional<TFolderIdentity> IdentityOf(HANDLE file);

// Creates the folder `path` (UTF-8, made extended-length) and opens it in the same step, for
// listing, deleting and reading its attributes, shared for reading and writing but not for
// deleting: it cannot be renamed, moved or removed by anyone while the handle is held. Empty when
// it cannot be made (GetLastError tells why; ERROR_ALREADY_EXISTS for a name taken).
UniqueHandle CreateFolderHeld(const std::string& path);

// Opens the folder `path` as CreateFolderHeld holds a folder, without following a link at its
// last name (a link is opened itself, and FolderIsPlain then refuses it).
UniqueHandle OpenFolderHeld(const std::string& path);

// Opens `name`, a folder in the open `parent` (or, without a parent, the native full path `name`,
// "\??\C:\"), relative to the parent's handle, for listing and reading its attributes, shared for
// reading and writing but not for deleting: no one can rename, move or remove it while the handle
// is held. With `openLink` a link of that name is opened itself, not followed. Empty when it
// cannot be opened.
UniqueHandle OpenFolderHeldIn(HANDLE parent, std::wstring_view name, bool openLink);

// True when the open object is a link-type reparse point: a junction (mount point) or a symbolic
// link. Other reparse points (a cloud file's placeholder, say) are ordinary files and folders.
bool IsLinkReparsePoint(HANDLE file);

// Opens the folder `path` for listing, sharing everything: what the program writes into anyway.
UniqueHandle OpenFolderToList(const std::string& path);

// True when the open object is a folder and not a link (a junction or a symbolic link).
bool FolderIsPlain(HANDLE folder);

// Opens `name`, a file in the open `folder`, relative to the folder's handle, for deleting and
// reading its attributes, without following a link of that name (which is opened itself): the
// file is found in that very folder, wherever the folder is now. Empty when it cannot be opened.
UniqueHandle OpenFileIn(HANDLE folder, std::wstring_view name);

// Calls `each` with the name and attributes of everything in the open `folder` but "." and "..".
// False when the folder cannot be listed.
bool ForEachIn(HANDLE folder, const std::function<void(const std::wstring& name, DWORD attributes)>& each);

// Marks the open file or folder for deletion: it goes when its last handle is closed. False when
// that is refused (a folder that is not empty, a file another program holds); GetLastError tells.
bool DeleteByHandle(HANDLE file);

// True when the open file or folder is a link (a reparse point).
bool IsLink(HANDLE file);
