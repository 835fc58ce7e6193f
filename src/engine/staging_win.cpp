#include "engine/staging_win.h"

#include <windows.h>
#include <aclapi.h>

#include "engine/handle_files_win.h"
#include "engine/staging_record.h"
#include "engine/temp_names.h"
#include "global/long_path_win.h"

namespace {

// True when an ACE of the folder passes to the files in it but not to those in its subfolders:
// a file created in a staging folder would miss it.
bool FilesInSubfoldersInheritLess(const std::string& folder) {
    UniqueHandle handle(CreateFileW(WidePath(folder).c_str(), READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return true;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return true;
    bool less = false;
    for (DWORD i = 0; dacl && i < dacl->AceCount && !less; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const BYTE flags = static_cast<const ACE_HEADER*>(ace)->AceFlags;
        less = (flags & OBJECT_INHERIT_ACE) && (flags & NO_PROPAGATE_INHERIT_ACE);
    }
    LocalFree(descriptor);
    return less;
}

}  // namespace

TStaging::TStaging(const TRandom& random, IRunLog* log)
    : random_(random), log_(log), place_(TRecordPlace::Open(false, log)) {
    // A place that failed its check is not tried again by this extraction.
    recordFailed_ = place_.State() == TRecordPlace::TState::Refused;
}

TStaging::~TStaging() {
    bool allGone = true;
    for (UniqueHandle& made : made_) {
        if (!DeleteByHandle(made.Get())) allGone = false;  // the record stays for the next run
        made.Reset();
    }
    if (record_ && allGone) {
        record_->Remove();
        place_.RemoveIfEmpty();
    }
}

TRunRecord* TStaging::Record() {
    if (record_) return &*record_;
    if (recordFailed_) return nullptr;
    if (place_.State() != TRecordPlace::TState::Opened) place_ = TRecordPlace::Open(true, log_);
    record_ = TRunRecord::Begin(place_, random_);
    recordFailed_ = !record_;
    return record_ ? &*record_ : nullptr;
}

const std::string& TStaging::PlaceFor(const std::string& folder, const std::string& key) {
    const auto [place, added] = places_.try_emplace(key, folder);
    if (!added || !MayStageIn(folder) || FilesInSubfoldersInheritLess(folder)) return place->second;
    TRunRecord* record = Record();
    if (!record) return place->second;
    made_.reserve(made_.size() + 1);  // nothing made is ever lost track of
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        TStagingLine line;
        line.Path = folder + "\\" + StagingFolderName(random_.Next32());
        // Noted before it is made: a kill in between leaves a line that names nothing, or an empty folder.
        const std::optional<std::size_t> noted = record->Note(line.Path);
        if (!noted) break;
        UniqueHandle made = CreateFolderHeld(line.Path);
        if (!made) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            break;
        }
        const std::optional<TFolderIdentity> identity = IdentityOf(made.Get());
        if (identity) line.Identity = *identity;
        if (!identity || !record->Made(*noted, line)) {
            // Not recorded whole: not used, and removed at once through its handle.
            DeleteByHandle(made.Get());
            break;
        }
        made_.push_back(std::move(made));
        place->second = std::move(line.Path);
        break;
    }
    return place->second;
}
