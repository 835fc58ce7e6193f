// Damaged archives against the extraction: each ends in success or one of the extraction's own
// messages, and no file that was there before is left in any state but its old bytes or the
// complete data of an entry that names it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <set>

#include "archive_model.h"
#include "common/hostile_batch.h"
#include "disk_snapshot.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "global/folders_win.h"
#include "global/dialog_buttons.h"
#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/current_folder.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

bool IsDeviceName(std::string component) {
    component = component.substr(0, component.find('.'));
    while (!component.empty() && component.back() == ' ') component.pop_back();
    for (char& c : component) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    static const std::set<std::string> devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (devices.count(component)) return true;
    return component.size() == 4 && (component.starts_with("COM") || component.starts_with("LPT")) &&
           component[3] >= '0' && component[3] <= '9';
}

// A damaged archive may name any path; the batch runs only those whose targets stay inside the
// case's folder (relative, or below the installation folder), never climb out of it, and name no device.
bool StaysInside(std::string target, const std::string& installDir) {
    for (char& c : target) {
        if (c == '/') c = '\\';
    }
    std::string rest = target;
    if (target.starts_with(installDir + "\\")) rest = target.substr(installDir.size() + 1);
    if (rest.empty() || rest.front() == '\\' || rest.find(':') != std::string::npos) return false;
    std::size_t begin = 0;
    while (begin <= rest.size()) {
        std::size_t end = rest.find('\\', begin);
        if (end == std::string::npos) end = rest.size();
        const std::string component = rest.substr(begin, end - begin);
        if (!component.empty() && component.find_first_not_of(". ") == std::string::npos) return false;
        if (IsDeviceName(component)) return false;
        begin = end + 1;
    }
    return true;
}

struct TTarget {
    std::string Folder;  // expanded
    std::string Name;
    std::string Path;
};

// The folder as the extraction expands it, as long as it names no system folder; a damaged path
// that does is not run (see StaysInside), so the other macros need not be looked up.
TTarget TargetOf(const std::string& storedPath, const std::string& installDir) {
    const TSplitPath split = SplitFilePath(storedPath);
    TTarget target{ReplaceAll(split.Folder, "%InstallDir%", installDir), split.Name, ""};
    target.Path = target.Folder + "\\" + target.Name;
    return target;
}

bool NamesASystemFolder(const TTarget& target) {
    for (const char* macro : {"%WinDir%", "%Fonts%", "%System32%"}) {
        if (target.Folder.find(macro) != std::string::npos) return true;
    }
    return false;
}

bool TryWrite(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

struct TStats {
    int Run = 0;
    int Dropped = 0;
    std::map<std::string, int> Outcomes;
    int PreciousKept = 0;
    int PreciousReplaced = 0;
    int Questions = 0;
};

std::string OutcomeKind(const std::string& error, const std::string& archive) {
    if (error.empty()) return "success";
    if (error == texts::ArchiveFormatError(archive)) return "format error";
    const std::string readError = texts::ArchiveEntryReadError(archive, "");
    if (error.starts_with(readError.substr(0, readError.size() - 2))) return "read error";
    const std::string folderError = texts::FolderCreateError("");
    if (error.starts_with(folderError.substr(0, folderError.size() - 2))) return "folder error";
    return "other";
}

// Runs one damaged archive in a fresh folder and judges what it left there.
void RunCase(const std::string& root, const std::string& archive, const THostileArchive& item, TStats& stats) {
    ASSERT_TRUE(CreateDirectoryW(Widen(root).c_str(), nullptr)) << root;
    // A relative stored folder (a damaged macro) is made in the current folder: each case runs in
    // its own.
    const TCurrentFolder current(root);
    TRunContext run;
    run.InstallDir = root + "\\install";
    WriteTestFile(archive, item.Bytes);

    const TModelArchive model = ReadModel(item.Bytes);
    std::vector<TTarget> targets;
    for (const TModelEntry& entry : model.Entries) {
        targets.push_back(TargetOf(entry.StoredPath, run.InstallDir));
        if (NamesASystemFolder(targets.back()) ||
            (!targets.back().Folder.empty() && !StaysInside(targets.back().Path, run.InstallDir))) {
            ++stats.Dropped;
            return;
        }
    }
    ++stats.Run;

    // A precious file under every name the sound archive writes, and under the damaged names
    // where their folder is already there.
    std::vector<std::pair<std::string, std::string>> before;  // path, bytes
    for (const std::string& stored : item.SoundPaths) {
        const TTarget target = TargetOf(stored, run.InstallDir);
        ForceDirectories(target.Folder);
        before.emplace_back(target.Path, "precious " + target.Path + "\r\n");
        ASSERT_TRUE(TryWrite(target.Path, before.back().second)) << target.Path;
    }
    for (const TTarget& target : targets) {
        if (!target.Folder.empty() && FolderExists(target.Folder) && FileIdOf(target.Path) == std::nullopt &&
            TryWrite(target.Path, "precious " + target.Path + "\r\n")) {
            before.emplace_back(target.Path, "precious " + target.Path + "\r\n");
        }
    }

    TScriptedHost host;
    host.DefaultAnswer = mrIgnore;
    run.TotalBytes = static_cast<std::int64_t>(item.Bytes.size());
    TMessages messages;
    ExtractArchive(archive, messages, run, host);

    // What the archive's own bytes lead to. A folder that is not there now was not there when
    // its entry was begun: nothing removes folders, and the call ends at the first missing one.
    std::string expected;
    std::vector<std::string> captions;
    std::vector<std::optional<std::string>> data(targets.size());
    std::int64_t done = 0;
    if (model.Count == TModelArchive::TCount::Refused) expected = texts::ArchiveFormatError(archive);
    for (std::size_t i = 0; expected.empty() && i < targets.size(); ++i) {
        captions.push_back(texts::FileLabel(targets[i].Name));
        if (!FolderExists(targets[i].Folder)) {
            expected = texts::FolderCreateError(targets[i].Folder);
            break;
        }
        data[i] = BlockData(item.Bytes, model.Entries[i].Offset);
        if (!data[i]) {
            expected = texts::ArchiveEntryReadError(archive, targets[i].Path);
            break;
        }
        done += static_cast<std::int64_t>(data[i]->size());
    }
    EXPECT_EQ(messages.Error, expected);
    EXPECT_EQ(host.Captions, captions);
    EXPECT_EQ(run.DoneBytes, done);
    ++stats.Outcomes[OutcomeKind(messages.Error, archive)];
    stats.Questions += static_cast<int>(host.Questions.size());

    std::set<std::string> asked;
    for (const auto& question : host.Questions) asked.insert(question.Text);
    // The entries that wrote, or were to write, each file on disk, in table order.
    std::map<TFileId, std::vector<std::size_t>> writers;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!data[i]) continue;
        const bool wasAsked = asked.count(texts::FileWriteError(targets[i].Path)) > 0;
        const auto id = FileIdOf(targets[i].Path);
        if (id) {
            writers[*id].push_back(i);
        } else {
            EXPECT_TRUE(wasAsked) << "entry " << i << " neither written nor asked about: " << targets[i].Path;
        }
    }
    for (const auto& question : host.Questions) {
        bool known = false;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            known |= data[i] && question.Text == texts::FileWriteError(targets[i].Path);
        }
        EXPECT_TRUE(known) << "question about no complete entry: " << question.Text;
    }
    std::map<TFileId, std::vector<std::string>> oldBytes;
    for (const auto& [path, bytes] : before) {
        const auto id = FileIdOf(path);
        EXPECT_TRUE(id) << "an existing file is gone: " << path;
        if (id) oldBytes[*id].push_back(bytes);
    }

    for (const TDiskFile& file : FilesBelow(root)) {
        const std::string name = file.Path.substr(file.Path.rfind('\\') + 1);
        EXPECT_FALSE(name.starts_with("~") && name.ends_with(".tmp")) << "temporary file left: " << file.Path;
        const auto& entries = writers[file.Id];
        const auto& old = oldBytes[file.Id];
        bool anyAsked = false;
        for (std::size_t i : entries) anyAsked |= asked.count(texts::FileWriteError(targets[i].Path)) > 0;
        if (!entries.empty() && !anyAsked) {
            EXPECT_EQ(file.Bytes, *data[entries.back()]) << "not the last entry's data: " << file.Path;
        } else {
            bool allowed = false;
            for (const std::string& bytes : old) allowed |= file.Bytes == bytes;
            for (std::size_t i : entries) allowed |= file.Bytes == *data[i];
            EXPECT_TRUE(allowed) << "neither its old bytes nor an entry's data: " << file.Path;
        }
        if (!old.empty()) ++(file.Bytes == old.front() ? stats.PreciousKept : stats.PreciousReplaced);
    }
}

// Only failed checks are recorded as parts of a test's result.
int FailuresSoFar() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

TEST(HostileArchives, EndInTheirMessagesAndLoseNothing) {
    TempFolder folder;
    const std::string archives = folder / "archives";
    ASSERT_TRUE(CreateDirectoryW(Widen(archives).c_str(), nullptr));
    const std::vector<THostileArchive> batch = HostileBatch(kHostileSeed);
    TStats stats;
    int failingCases = 0;
    for (std::size_t i = 0; i < batch.size() && failingCases < 10; ++i) {
        SCOPED_TRACE("case " + std::to_string(i) + ", " + batch[i].Name);
        const int failuresBefore = FailuresSoFar();
        RunCase(folder / ("case" + std::to_string(i)), archives + "\\" + std::to_string(i) + ".dt", batch[i], stats);
        if (FailuresSoFar() > failuresBefore) ++failingCases;
    }

    std::printf("hostile archives: %zu derived, %d run, %d dropped (a target outside the case's folder)\n",
                batch.size(), stats.Run, stats.Dropped);
    for (const auto& [kind, count] : stats.Outcomes) std::printf("  %-12s %d\n", kind.c_str(), count);
    std::printf("  existing files kept %d, replaced %d; questions answered Ignore %d\n", stats.PreciousKept,
                stats.PreciousReplaced, stats.Questions);

    // The batch reaches every way an extraction ends, and leaves almost nothing out.
    EXPECT_LE(stats.Dropped, static_cast<int>(batch.size() / 20));
    for (const char* kind : {"success", "format error", "read error", "folder error"}) {
        EXPECT_GT(stats.Outcomes[kind], 0) << kind;
    }
    EXPECT_EQ(stats.Outcomes["other"], 0);
    EXPECT_GT(stats.PreciousKept, 0);
    EXPECT_GT(stats.PreciousReplaced, 0);
}

}  // namespace
