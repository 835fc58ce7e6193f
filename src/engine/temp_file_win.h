// A file written under a temporary name (in the run's staging folder inside its target's folder,
// or beside its target), which replaces the target only when committed; otherwise its destructor
// removes it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "global/handles_win.h"
#include "global/random_win.h"

class TTempFile {
public:
    // Creates "~<name>.<suffix>.tmp" (temp_names.h, the suffix from `random`) with normal
    // attributes (the replaced target gets them), open for reading, writing, renaming and
    // deleting, in `folder`; where that name is refused (too long), the short form. `security`, when
    // given, is the file's descriptor instead of the one it would inherit. Nothing when the folder
    // does not let either be created (GetLastError tells why).
    static std::optional<TTempFile> CreateIn(const std::string& folder, const std::string& name, const TRandom& random,
                                             SECURITY_ATTRIBUTES* security = nullptr);

    TTempFile(TTempFile&& other) noexcept;
    TTempFile& operator=(TTempFile&& other) noexcept;
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    // Deletes the file through its own handle unless committed or kept: whatever was renamed or
    // linked meanwhile, it is this file that goes.
    ~TTempFile();

    HANDLE Handle() const noexcept { return handle_.Get(); }
    const std::wstring& Path() const noexcept { return path_; }

    // Renames the file, through its own handle, over `target` (replacing it), then closes it.
    // False when the rename is refused, for example while another program holds the target; the
    // file then stays open under its own name, for another attempt or for copying from.
    bool ReplaceTarget(const std::wstring& target);
    // The same, but the file stays open (under the target's name) until the owner lets it go.
    bool RenameOver(const std::wstring& target);
    // Closes the file and leaves it where it is: the only place left that holds what it holds.
    void Keep() noexcept;

private:
    TTempFile(std::wstring path, UniqueHandle handle) : path_(std::move(path)), handle_(std::move(handle)) {}
    void Discard() noexcept;

    std::wstring path_;
    UniqueHandle handle_;
    bool committed_ = false;
};
