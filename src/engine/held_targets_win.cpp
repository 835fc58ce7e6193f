#include "engine/held_targets_win.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/file_stream_win.h"
#include "engine/handle_files_win.h"
#include "engine/held_folders_win.h"
#include "global/dialog_buttons.h"
#include "global/error_mode_win.h"
#include "global/handles_win.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/shell_folders_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "global/windows_names.h"

namespace {

enum class TTargetTest { Absent, Writable, Held };

// What the entry's turn will try, tried without writing anything. Its turn renames the new file
// over the target, and where that is refused writes it in place, within the sharing another
// program allowed. One open answers for a free target: it opens for deleting and for writing.
// A target that opens for deleting but not for writing is in use all the same: the image of a
// running program or of a loaded DLL (mapped images may be renamed away, never replaced or
// written), or a file whose holder refuses others writing, which refuses the rename over it too.
// A target with a second name, or that is a link, is never written through: it counts as held.
TTargetTest TestTarget(const std::wstring& target) {
    const QuietErrorMode quiet;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const auto judged = [&target](const UniqueHandle& file) {
        return WrittenOnlyThroughItsName(file.Get(), target) ? TTargetTest::Writable : TTargetTest::Held;
    };
    if (const UniqueHandle file(CreateFileW(target.c_str(), DELETE | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, kShareAll,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        file)
        return judged(file);
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return TTargetTest::Absent;
    // Not a matter of sharing (a read-only target, which its turn makes writable first): it is
    // replaced as long as it opens for deleting.
    if (error != ERROR_SHARING_VIOLATION) {
        if (const UniqueHandle file(CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            file)
            return judged(file);
    }
    // The write in place, with the sharing of a holder that lets others write but not delete.
    if (const UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        file && WrittenOnlyThroughItsName(file.Get(), target))
        return TTargetTest::Writable;
    return TTargetTest::Held;
}

// True when the target can be read and holds exactly the entry's bytes. A link there is read as
// itself, not followed, as the test above opens it: the elevated run reads nothing through it.
// The window's messages are handled between the chunks compared.
bool HoldsTheEntry(const std::wstring& target, const TFileRange& archive, std::int32_t offset, std::int32_t length,
                   TPacedMessages& paced) {
    const QuietErrorMode quiet;
    const UniqueHandle file(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart != length) return false;
    TFileByteSource data(archive);
    TFileByteSource held(file.Get());
    if (!data.Seek(static_cast<std::int64_t>(offset) + 4)) return false;
    std::vector<char> expected(std::size_t{64} << 10), found(expected.size());
    for (std::int64_t left = length; left > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(left, expected.size()));
        if (data.Read(expected.data(), chunk) != chunk || held.Read(found.data(), chunk) != chunk ||
            std::memcmp(expected.data(), found.data(), chunk) != 0)
            return false;
        left -= static_cast<std::int64_t>(chunk);
        paced();
    }
    return true;
}

// The names in each target folder, listed once through a handle, as Windows compares them: a
// target that is not there needs no test (under Wine a missing name is looked for by reading its
// whole folder, once per name). A folder that cannot be listed, though it is there, has every
// target in it tested.
class TFolderNames {
public:
    // True unless the listing of the folder of `target` (an extended-length path) shows no such name.
    bool MayHold(const std::string& target) {
        const std::size_t slash = target.rfind('\\');
        if (slash == std::string::npos) return true;
        auto [folder, added] = folders_.try_emplace(target.substr(0, slash));
        if (added) folder->second = List(folder->first);
        return !folder->second || folder->second->contains(FoldCaseAsWindows(std::string_view(target).substr(slash + 1)));
    }

private:
    using TNames = std::unordered_set<std::string>;
    static std::optional<TNames> List(const std::string& folder) {
        const QuietErrorMode quiet;
        const UniqueHandle handle = OpenFolderToList(folder);
        if (!handle) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return TNames{};
            return std::nullopt;
        }
        TNames names;
        if (!ForEachIn(handle.Get(), [&](const std::wstring& name, DWORD) { names.insert(FoldCaseAsWindows(Narrow(name))); }))
            return std::nullopt;
        return names;
    }

    std::unordered_map<std::string, std::optional<TNames>> folders_;
};

std::string AskAboutEach(TArchiveView& view, const TRunContext& run, IExtractHost& host, TPacedMessages& paced) {
    const TArchiveCheck& check = view.Check;
    const std::size_t count = check.Table.Items.size();
    view.Plans.assign(count, TTargetPlan::Write);
    // Each entry as the check placed it.
    if (view.Places.size() != count || view.PlacedFor != run.InstallDir) PlaceViewEntries(view, run.InstallDir);
    TFolderNames present;
    for (std::size_t i = 0; i < count; ++i, paced()) {
        const TEntryPlace& place = view.Places[i];
        const std::string target = place.Folder + "\\" + SplitFilePath(check.Table.Items[i].Name).Name;
        const std::string& resolved = place.Target;
        if (!present.MayHold(resolved)) continue;
        const std::wstring wide = Widen(resolved);
        for (TTargetTest test = TestTarget(wide); test == TTargetTest::Held; test = TestTarget(wide)) {
            if (HoldsTheEntry(wide, BytesOf(view), check.Table.Items[i].Offset, check.Blocks[i].Length, paced)) {
                view.Plans[i] = TTargetPlan::Unchanged;
                break;
            }
            const int answer = host.AskUser(texts::FileWriteError(target), mbAbort | mbRetry | mbIgnore);
            if (answer == mrAbort) {
                if (run.Log) run.Log->Entry(target, TEntryAction::Failed);
                return texts::FileWriteError(target);
            }
            if (answer != mrRetry) {
                view.Plans[i] = TTargetPlan::Skip;
                break;
            }
        }
    }
    return {};
}

}  // namespace

std::string AskAboutHeldTargets(TArchiveView& view, const TRunContext& run, IExtractHost& host,
                                TPacedMessages& paced) {
    try {
        return AskAboutEach(view, run, host, paced);
    } catch (const std::exception& error) {
        // As the extraction stores an exception raised while it handles an entry.
        return error.what();
    } catch (...) {
        return std::string(texts::kUnknownException);
    }
}
