#include "engine/staging_records_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/handle_files_win.h"
#include "engine/temp_names.h"
#include "engine/test_hooks_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"

namespace {

constexpr REGSAM kView = KEY_WOW64_64KEY;
constexpr wchar_t kOwnerValue[] = L"Process";
// Owner Administrators; the system and the administrators in full, down to every record; no one
// else, and nothing inherited from above.
constexpr wchar_t kPlaceDescriptor[] = L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)";

std::wstring PlacePath() {
    return Widen(test_hooks::StagingRecordKey ? test_hooks::StagingRecordKey() : "SOFTWARE\\Korlund\\Setup\\Staging");
}

// A descriptor made by LocalAlloc, released with it.
class TLocalDescriptor {
public:
    TLocalDescriptor() = default;
    TLocalDescriptor(const TLocalDescriptor&) = delete;
    TLocalDescriptor& operator=(const TLocalDescriptor&) = delete;
    ~TLocalDescriptor() { LocalFree(descriptor_); }
    PSECURITY_DESCRIPTOR* Receive() { return &descriptor_; }
    PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

std::string SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
    std::string result = Narrow(text);
    LocalFree(text);
    return result;
}

TPlaceVerdict JudgeKey(HKEY key) {
    PSID owner = nullptr;
    PACL acl = nullptr;
    TLocalDescriptor descriptor;
    if (GetSecurityInfo(key, SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &acl, nullptr, descriptor.Receive()) != ERROR_SUCCESS)
        return TPlaceVerdict::OwnerNotTrusted;
    std::vector<TAccessEntry> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) return TPlaceVerdict::OthersMayWrite;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        TAccessEntry entry;
        entry.InheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
            // The two kinds share their layout: the mask, then the SID.
            const auto* plain = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
            entry.Kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? TAccessEntry::TKind::Allow
                                                                     : TAccessEntry::TKind::Deny;
            entry.Mask = plain->Mask;
            entry.Sid = SidText(const_cast<DWORD*>(&plain->SidStart));
        } else {
            entry.Kind = TAccessEntry::TKind::Other;
        }
        entries.push_back(std::move(entry));
    }
    return JudgeRecordPlace(SidText(owner), acl != nullptr, entries);
}

bool GiveDescriptor(HKEY key) {
    TLocalDescriptor descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPlaceDescriptor, SDDL_REVISION_1, descriptor.Receive(),
                                                              nullptr))
        return false;
    return RegSetKeySecurity(key, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor.Get()) ==
           ERROR_SUCCESS;
}

std::optional<TRecordOwner> ThisProcess() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return std::nullopt;
    return TRecordOwner{GetCurrentProcessId(),
                        static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime};
}

// True while the process that owns a record runs. One that cannot be looked at for another reason
// than its absence is taken to run: its folders are left rather than taken from under it.
bool StillRuns(const TRecordOwner& owner) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, owner.ProcessId));
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) return false;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user)) return true;
    // Another process under a number that was used again.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime) == owner.CreationTime;
}

bool SameFolderPath(HANDLE folder, const std::string& path) {
    std::wstring now(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(folder, now.data(), static_cast<DWORD>(now.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= now.size()) return false;
    const std::wstring wanted = WidePath(path);
    return CompareStringOrdinal(now.c_str(), static_cast<int>(length), wanted.c_str(), static_cast<int>(wanted.size()),
                                TRUE) == CSTR_EQUAL;
}

// Removes one staging folder a killed run made, and our temporary files in it. True when the line
// names nothing left to remove: the folder is gone, or what stands under its name now is not it.
bool RemoveLeftFolder(const TStagingLine& line) {
    const UniqueHandle folder = OpenFolderHeld(line.Path);
    if (!folder) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (!FolderIsPlain(folder.Get())) return true;
    if (line.Identity.Known()) {
        if (IdentityOf(folder.Get()) != line.Identity) return true;
    } else if (!SameFolderPath(folder.Get(), line.Path)) {
        // Noted, and perhaps made, but never written in: only an empty folder under that very path is it.
        return true;
    }
    if (test_hooks::BetweenCleanupSteps) test_hooks::BetweenCleanupSteps(line.Path);
    if (line.Identity.Known()) {
        ForEachIn(folder.Get(), [&](const std::wstring& name, DWORD attributes) {
            if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
            if (!IsTempName(Narrow(name))) return;
            const UniqueHandle file = OpenFileIn(folder.Get(), name);
            if (file && !IsLink(file.Get())) DeleteByHandle(file.Get());
        });
    }
    return DeleteByHandle(folder.Get());
}

// The record's owner and lines, as many as one run makes; values of any other name or form are
// passed over.
struct TRecordRead {
    std::optional<TRecordOwner> Owner;
    std::vector<TStagingLine> Lines;
};

TRecordRead ReadRecord(HKEY record) {
    TRecordRead read;
    std::vector<BYTE> data(24 + kMaxStagingPathBytes + 1);
    for (DWORD index = 0; index <= kMaxStagingLines; ++index) {
        wchar_t name[32];
        DWORD nameLength = static_cast<DWORD>(std::size(name));
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG result = RegEnumValueW(record, index, name, &nameLength, nullptr, &type, data.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS || type != REG_BINARY) continue;
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), size);
        if (std::wstring_view(name, nameLength) == kOwnerValue) {
            read.Owner = DecodeRecordOwner(bytes);
        } else if (std::optional<TStagingLine> line = DecodeStagingLine(bytes)) {
            read.Lines.push_back(std::move(*line));
        }
    }
    return read;
}

// Removes what one record names, and the record when everything is gone. False for a record of a
// run in flight, which is left as it is.
bool RemoveLeftBy(HKEY place, const std::wstring& name) {
    RegKey record;
    if (RegOpenKeyExW(place, name.c_str(), 0, KEY_READ | kView, record.Receive()) != ERROR_SUCCESS) return false;
    const TRecordRead read = ReadRecord(record.Get());
    // A record with no owner yet is one a run has just made: only a known owner that is gone makes
    // a record a killed run's.
    if (!read.Owner || StillRuns(*read.Owner)) return false;
    bool allGone = true;
    for (const TStagingLine& line : read.Lines)
        if (!RemoveLeftFolder(line)) allGone = false;
    record = RegKey();
    if (allGone) RegDeleteKeyExW(place, name.c_str(), kView, 0);
    return true;
}

// A registry link: a key whose value of this name (of type REG_LINK) sends every open through it
// elsewhere. Opened with REG_OPTION_OPEN_LINK, the link itself is what the handle names.
bool IsLinkKey(HKEY key) {
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr);
    return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

// The keys from HKLM to the records' place, opened (or made) one name at a time relative to the
// one above, never through a registry link: a link on the way makes the place one not trusted.
struct TPlaceWay {
    enum class TOutcome { Opened, Missing, Link, Failed };
    TOutcome Outcome = TOutcome::Opened;
    std::vector<RegKey> Keys;  // the keys opened, HKLM's child first
    std::size_t FirstMade = 0;  // the first key this walk made; Keys.size() when none
};

TPlaceWay OpenPlaceWay(const std::wstring& path, bool make) {
    TPlaceWay way;
    way.FirstMade = std::wstring::npos;
    HKEY parent = HKEY_LOCAL_MACHINE;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find(L'\\', at), path.size());
        const std::wstring name = path.substr(at, end - at);
        at = end + 1;
        const bool last = end == path.size();
        const REGSAM access = KEY_READ | kView | (last ? KEY_WRITE | (make ? WRITE_DAC | WRITE_OWNER : 0)
                                                          : (make ? KEY_CREATE_SUB_KEY : 0));
        RegKey key;
        DWORD disposition = REG_OPENED_EXISTING_KEY;
        LONG result;
        if (make) {
            TLocalDescriptor descriptor;
            SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
            if (last && ConvertStringSecurityDescriptorToSecurityDescriptorW(kPlaceDescriptor, SDDL_REVISION_1,
                                                                             descriptor.Receive(), nullptr))
                attributes.lpSecurityDescriptor = descriptor.Get();
            if (last && !attributes.lpSecurityDescriptor) {
                way.Outcome = TPlaceWay::TOutcome::Failed;
                break;
            }
            result = RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                                     access, last ? &attributes : nullptr, key.Receive(), &disposition);
        } else {
            result = RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, access, key.Receive());
        }
        if (result != ERROR_SUCCESS) {
            way.Outcome = result == ERROR_FILE_NOT_FOUND && !make ? TPlaceWay::TOutcome::Missing
                                                                  : TPlaceWay::TOutcome::Failed;
            break;
        }
        if (disposition == REG_CREATED_NEW_KEY && way.FirstMade == std::wstring::npos) way.FirstMade = way.Keys.size();
        parent = key.Get();
        way.Keys.push_back(std::move(key));
        if (disposition != REG_CREATED_NEW_KEY && IsLinkKey(parent)) {
            way.Outcome = TPlaceWay::TOutcome::Link;
            break;
        }
    }
    if (way.FirstMade == std::wstring::npos) way.FirstMade = way.Keys.size();
    return way;
}

bool IsEmptyKey(HKEY key) {
    DWORD subkeys = 0, values = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

}  // namespace

std::string RecordPlaceName() { return "HKLM\\" + Narrow(PlacePath()); }

TRecordPlace TRecordPlace::Open(bool make, IRunLog* log) {
    TPlaceWay way = OpenPlaceWay(PlacePath(), make);
    if (way.Outcome == TPlaceWay::TOutcome::Missing) return TRecordPlace(TState::Missing, {}, 0);
    // A place just made gets the descriptor (again: it was given in the call that made it, which
    // Wine ignores); one found is judged as it stands.
    const bool madeNow = way.FirstMade < way.Keys.size();
    if (way.Outcome == TPlaceWay::TOutcome::Failed || (madeNow && !GiveDescriptor(way.Keys.back().Get()))) {
        // What was made goes again: it holds nothing yet.
        TRecordPlace(TState::Opened, std::move(way.Keys), way.FirstMade).RemoveIfEmpty();
        return TRecordPlace(TState::Failed, {}, 0);
    }
    if (way.Outcome == TPlaceWay::TOutcome::Link || JudgeKey(way.Keys.back().Get()) != TPlaceVerdict::Trusted) {
        if (log) log->RecordPlaceRefused(RecordPlaceName());
        return TRecordPlace(TState::Refused, {}, 0);
    }
    return TRecordPlace(TState::Opened, std::move(way.Keys), way.FirstMade);
}

void TRecordPlace::RemoveIfEmpty() {
    if (state_ != TState::Opened) return;
    // The keys this run made, deepest first, each through the handle it was made with: a key with
    // anything in it (another run's record, a value of the vendor's) stays, and so do those above
    // it. A key that was there before the run is never removed, empty or not.
    while (way_.size() > firstMade_) {
        if (!IsEmptyKey(way_.back().Get()) || RegDeleteKeyExW(way_.back().Get(), L"", kView, 0) != ERROR_SUCCESS) break;
        way_.pop_back();
    }
    way_.clear();
    state_ = TState::Missing;
}

std::optional<TRunRecord> TRunRecord::Begin(const TRecordPlace& place, const TRandom& random) {
    if (place.State() != TRecordPlace::TState::Opened) return std::nullopt;
    const std::optional<TRecordOwner> owner = ThisProcess();
    if (!owner) return std::nullopt;
    for (int attempt = 0; attempt < 4; ++attempt) {
        wchar_t name[17];
        std::swprintf(name, std::size(name), L"%016llx", static_cast<unsigned long long>(random.Next64()));
        RegKey key;
        DWORD disposition = 0;
        if (RegCreateKeyExW(place.Key(), name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE | kView,
                            nullptr, key.Receive(), &disposition) != ERROR_SUCCESS)
            return std::nullopt;
        if (disposition != REG_CREATED_NEW_KEY) continue;  // another run's: never written over
        TRunRecord record(place.Key(), name, std::move(key));
        const std::string bytes = EncodeRecordOwner(*owner);
        if (RegSetValueExW(record.key_.Get(), kOwnerValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())) != ERROR_SUCCESS) {
            record.Remove();
            return std::nullopt;
        }
        return record;
    }
    return std::nullopt;
}

bool TRunRecord::Put(std::size_t line, const TStagingLine& content) {
    const std::string bytes = EncodeStagingLine(content);
    const std::wstring name = std::to_wstring(line);
    return RegSetValueExW(key_.Get(), name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

std::optional<std::size_t> TRunRecord::Note(const std::string& path) {
    if (!key_ || lines_ >= kMaxStagingLines || !IsStagingPath(path)) return std::nullopt;
    TStagingLine line;
    line.Path = path;
    if (!Put(lines_, line)) return std::nullopt;
    return lines_++;
}

bool TRunRecord::Made(std::size_t line, const TStagingLine& made) { return key_ && Put(line, made); }

void TRunRecord::Remove() {
    if (!key_) return;
    key_ = RegKey();
    RegDeleteKeyExW(place_, name_.c_str(), kView, 0);
}

void RemoveLeftStaging(const std::function<void()>& between) {
    const TRecordPlace place = TRecordPlace::Open(false, nullptr);
    if (place.State() != TRecordPlace::TState::Opened) return;
    // The names first: removing records while enumerating would shift the indexes.
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        const LONG result = RegEnumKeyExW(place.Key(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS) names.emplace_back(name, length);
    }
    for (const std::wstring& name : names)
        if (RemoveLeftBy(place.Key(), name) && between) between();
}
