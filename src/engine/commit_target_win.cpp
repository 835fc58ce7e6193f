#include "engine/commit_target_win.h"

#include <windows.h>

#include "global/folders_win.h"

namespace {

// The attributes of a target, put back when it is not replaced after all.
class TAttributesKept {
public:
    explicit TAttributesKept(std::wstring path) : path_(std::move(path)), old_(GetFileAttributesW(path_.c_str())) {}
    TAttributesKept(const TAttributesKept&) = delete;
    TAttributesKept& operator=(const TAttributesKept&) = delete;
    ~TAttributesKept() {
        if (changed_) SetFileAttributesW(path_.c_str(), old_ & kSettable);
    }
    // Clears read-only, hidden and system where any of them is set; false when there was none.
    bool Reset() {
        if (old_ == INVALID_FILE_ATTRIBUTES || !(old_ & kVisible)) return false;
        changed_ = SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
        return changed_;
    }
    void Dismiss() { changed_ = false; }

private:
    static constexpr DWORD kVisible = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    static constexpr DWORD kSettable = kVisible | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                       FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    // Its own copy: the destructor runs on paths where the caller's text may already be gone.
    const std::wstring path_;
    const DWORD old_;
    bool changed_ = false;
};

}  // namespace

TCommitted CommitTarget(TTempFile& temp, const TEntryTarget& target, std::int64_t length, TInPlaceWriter& inPlace) {
    // Most targets are new or plain files: the rename is tried first, and only a refused one pays
    // for the existence test and the attributes.
    if (temp.ReplaceTarget(target.WidePath)) return TCommitted::Renamed;
    if (!FileExistsQuiet(target.Path)) return TCommitted::No;
    // A read-only target can be neither replaced nor written before its attributes are reset;
    // one that is not replaced after all gets them back.
    TAttributesKept attributes(target.WidePath);
    if (attributes.Reset() && temp.ReplaceTarget(target.WidePath)) {
        attributes.Dismiss();
        return TCommitted::Renamed;
    }
    if (!FileExistsQuiet(target.Path) || !inPlace.Write(temp, target.Folder, target.Name, target.WidePath, length))
        return TCommitted::No;
    attributes.Dismiss();
    return TCommitted::InPlace;
}
