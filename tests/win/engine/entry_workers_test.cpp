// The entries' data written ahead of their turn by the engine's worker threads, and committed by
// them in table order: what the user is asked, and what stands on disk afterwards, is what an
// extraction without workers gives.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <cstdio>
#include <string>
#include <string_view>
#include <new>
#include <vector>

#include "common/archive_bytes.h"
#include "engine/archive_view_win.h"
#include "engine/entry_workers_win.h"
#include "engine/file_stream_win.h"
#include "engine/run_log.h"
#include "engine/temp_names.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/folders_win.h"
#include "global/path_text.h"
#include "global/shell_folders_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/disk_sink.h"
#include "support/extraction_test.h"
#include "support/held_file.h"
#include "support/recorded_log.h"
#include "support/registry_override.h"
#include "support/registry_value_guard.h"
#include "support/test_files.h"
#include "support/wait_until.h"

namespace {

constexpr DWORD kBoundMs = 30000;

std::string Name(int entry) { return NumberedName(entry, ".txt"); }
std::string Old(int entry) { return "old " + std::to_string(entry); }
// Of different lengths, so that a file written from the wrong block shows.
std::string New(int entry) { return Pattern(1000 + 37 * static_cast<std::size_t>(entry), entry); }

// The file's bytes, or nothing while another program holds it without sharing.
std::optional<std::string> TryRead(const std::string& path) {
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

class EntryWorkersTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
    }
    // Entries 1..count, each over an existing target with its old bytes; entry k gets New(k).
    TArchiveBytes Entries(int count) {
        TEntries entries;
        for (int k = 1; k <= count; ++k) {
            WriteTestFile(Target(Name(k)), Old(k));
            entries.push_back({"%InstallDir%\\" + Name(k), New(k)});
        }
        return SoundArchive(entries);
    }
    bool IsNew(int entry) const { return TryRead(Target(Name(entry))) == New(entry); }
    bool IsOld(int entry) const { return TryRead(Target(Name(entry))) == Old(entry); }
    // Our temporary files beside the targets of entries 1..count, by entry, with their sizes.
    std::map<int, std::int64_t> WrittenAhead(int count) const {
        std::map<int, std::int64_t> found;
        for (const std::string& path : TemporaryFilesBelow(run.InstallDir)) {
            const std::string file = path.substr(path.rfind('\\') + 1);
            for (int k = 1; k <= count; ++k)
                if (IsTempNameFor(file, Name(k))) found[k] = FileSize(path);
        }
        return found;
    }
    // Whether the target has its new length (each entry's is its own), looked at without opening
    // the target: one open in another program refuses its replacement by a worker.
    bool HasNewLength(int entry) const {
        return FileSize(Target(Name(entry))) == static_cast<std::int64_t>(New(entry).size());
    }
    // The targets that hold their new bytes are the first ones in table order (`skipped` counts as
    // done): none was committed before an earlier one. The targets are looked at from the last to
    // the first, so that commits going on meanwhile in table order cannot look out of order.
    ::testing::AssertionResult CommittedInOrder(int count, int skipped = 0) const {
        int seenNew = 0;
        for (int k = count; k >= 1; --k) {
            if (k == skipped) continue;
            if (HasNewLength(k)) {
                if (seenNew == 0) seenNew = k;
            } else if (seenNew != 0) {
                return ::testing::AssertionFailure() << "entry " << seenNew << " was committed before entry " << k;
            }
        }
        return ::testing::AssertionSuccess();
    }
    std::int64_t Lengths(int from, int to) const {
        std::int64_t sum = 0;
        for (int k = from; k <= to; ++k) sum += static_cast<std::int64_t>(New(k).size());
        return sum;
    }
};

struct TAnswerCase {
    const char* Name;
    int Answer;
};

class HeldWhileWrittenAheadTest : public EntryWorkersTest, public ::testing::WithParamInterface<TAnswerCase> {};

// The third target is held without sharing; the workers write the entries after it while the user
// is asked about it, and what they wrote waits, uncommitted, for the answer.
TEST_P(HeldWhileWrittenAheadTest, LaterEntriesWaitForTheAnswer) {
    constexpr int kHeld = 3;
    constexpr int kLastInFlight = kHeld + static_cast<int>(kMaxEntriesInFlight) - 1;
    constexpr int kCount = kLastInFlight + 2;
    const TArchiveBytes bytes = Entries(kCount);
    auto holder = std::make_unique<driver::HeldFile>(Target(Name(kHeld)), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder->Holding());
    host.Answers = {GetParam().Answer};
    host.OnProcessMessages = [&](int) {
        const bool skipped = GetParam().Answer == mrIgnore && !host.Questions.empty();
        EXPECT_TRUE(CommittedInOrder(kCount, skipped ? kHeld : 0));
    };
    std::map<int, std::int64_t> expectedAhead;
    for (int k = kHeld; k <= kLastInFlight; ++k) expectedAhead[k] = static_cast<std::int64_t>(New(k).size());
    std::map<int, std::int64_t> ahead;
    host.OnAsk = [&] {
        WaitUntil([&] { return (ahead = WrittenAhead(kCount)) == expectedAhead; }, kBoundMs);
        for (int k = kHeld + 1; k <= kCount; ++k) EXPECT_TRUE(IsOld(k)) << "entry " << k << " before the answer";
        if (GetParam().Answer == mrRetry) holder.reset();  // the program that held it closes it
    };

    const std::string error = Extract(bytes);
    holder.reset();

    // The entry asked about and those behind it, as many as may be in flight, were written whole
    // into their temporary files; the next ones were not begun.
    EXPECT_EQ(ahead, expectedAhead);
    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(Target(Name(kHeld))));
    EXPECT_TRUE(IsNew(1) && IsNew(2));
    switch (GetParam().Answer) {
        case mrAbort:
            EXPECT_EQ(error, texts::FileWriteError(Target(Name(kHeld))));
            for (int k = kHeld; k <= kCount; ++k) EXPECT_TRUE(IsOld(k)) << "entry " << k;
            EXPECT_EQ(host.Captions.size(), static_cast<std::size_t>(kHeld));
            EXPECT_EQ(run.DoneBytes, Lengths(1, kHeld - 1));
            break;
        case mrRetry:
            EXPECT_EQ(error, "");
            for (int k = 1; k <= kCount; ++k) EXPECT_TRUE(IsNew(k)) << "entry " << k;
            EXPECT_EQ(run.DoneBytes, Lengths(1, kCount));
            break;
        default:
            EXPECT_EQ(error, "");
            EXPECT_TRUE(IsOld(kHeld));
            for (int k = kHeld + 1; k <= kCount; ++k) EXPECT_TRUE(IsNew(k)) << "entry " << k;
            EXPECT_EQ(run.DoneBytes, Lengths(1, kCount));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, HeldWhileWrittenAheadTest,
                         ::testing::Values(TAnswerCase{"Abort", mrAbort}, TAnswerCase{"RetryAfterRelease", mrRetry},
                                           TAnswerCase{"Ignore", mrIgnore}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Once the first entry is done, the window's thread stands still: the workers write and commit
// the entries in flight behind it all the same, in table order, and the rest at their turns.
TEST_F(EntryWorkersTest, WorkersCommitAheadOfTheWindowsThreadInTableOrder) {
    constexpr int kLastInFlight = static_cast<int>(kMaxEntriesInFlight);
    constexpr int kCount = kLastInFlight + 4;
    const TArchiveBytes bytes = Entries(kCount);
    bool committedAhead = false;
    host.OnProcessMessages = [&](int) {
        EXPECT_TRUE(CommittedInOrder(kCount));
        if (run.DoneBytes != Lengths(1, 1) || committedAhead) return;
        committedAhead = WaitUntil([&] { return HasNewLength(kLastInFlight); }, kBoundMs);
        EXPECT_TRUE(CommittedInOrder(kCount));
        // Nothing more can be committed until the window's thread goes on: the target is opened.
        EXPECT_TRUE(IsOld(kLastInFlight + 1)) << "posted only at a later entry's turn";
    };

    EXPECT_EQ(Extract(bytes), "");

    EXPECT_TRUE(committedAhead);
    for (int k = 1; k <= kCount; ++k) EXPECT_TRUE(IsNew(k)) << "entry " << k;
    EXPECT_EQ(run.DoneBytes, Lengths(1, kCount));
}

class OneTargetTwiceTest : public EntryWorkersTest, public ::testing::WithParamInterface<unsigned> {};

// The first of the two entries is much larger, so that a worker finishes the second one first.
TEST_P(OneTargetTwiceTest, TheLaterEntrysBytesStay) {
    const unsigned workers = GetParam();
    test_hooks::EntryWorkers = [workers] { return workers; };
    WriteTestFile(Target("t.bin"), "old");
    const std::string first = Pattern(std::size_t{3} << 20, 1);

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\t.bin", first}, {"%InstallDir%\\between.txt", "b"},
                                    {"%InstallDir%\\t.bin", "later"}})),
              "");

    EXPECT_EQ(ReadBytes(Target("t.bin")), "later");
    EXPECT_EQ(ReadBytes(Target("between.txt")), "b");
    EXPECT_EQ(run.DoneBytes, static_cast<std::int64_t>(first.size()) + 1 + 5);
}

INSTANTIATE_TEST_SUITE_P(Workers, OneTargetTwiceTest, ::testing::Values(0u, 1u, kEntryWorkers));

struct TFullDiskCase {
    const char* Name;
    bool RoomMadeMeanwhile;
};

class FullDiskWhileAskedTest : public EntryWorkersTest, public ::testing::WithParamInterface<TFullDiskCase> {};

// While the user is asked about the second entry (held), a worker's write of the third fails: the
// disk is full. The third entry is written again at its turn, and asked about only if that fails.
// The other entries are empty files, which take no room, so that they fit whichever worker wrote
// first.
TEST_P(FullDiskWhileAskedTest, TheFailedWriteIsDoneAgainAtItsTurn) {
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    TDisk disk;
    TDiskSink::WriteTo(disk);
    const std::string large = Pattern(20000, 3);
    TEntries entries = {{"%InstallDir%\\a.txt", ""}, {"%InstallDir%\\held.txt", ""},
                        {"%InstallDir%\\large.bin", large}, {"%InstallDir%\\d.txt", ""}};
    for (const auto& [path, data] : entries) WriteTestFile(Target(path.substr(path.find('\\') + 1)), "old");
    auto holder = std::make_unique<driver::HeldFile>(Target("held.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder->Holding());
    host.Answers = {mrRetry, mrAbort};
    bool failedAhead = false;
    host.OnAsk = [&] {
        if (host.Questions.size() > 1) return;
        failedAhead = WaitUntil([&] { return disk.FailedWrites > 0; }, kBoundMs);
        EXPECT_EQ(ReadBytes(Target("large.bin")), "old");
        EXPECT_EQ(ReadBytes(Target("d.txt")), "old");
        holder.reset();
        if (GetParam().RoomMadeMeanwhile) disk.Free = 1 << 20;
    };

    const std::string error = Extract(SoundArchive(entries));

    EXPECT_TRUE(failedAhead) << "no worker met the full disk while the question was up";
    EXPECT_EQ(ReadBytes(Target("a.txt")), "");
    EXPECT_EQ(ReadBytes(Target("held.txt")), "");
    ASSERT_GE(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(Target("held.txt")));
    if (GetParam().RoomMadeMeanwhile) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(host.Questions.size(), 1u);
        EXPECT_TRUE(ReadBytes(Target("large.bin")) == large);
        EXPECT_EQ(ReadBytes(Target("d.txt")), "");
    } else {
        EXPECT_EQ(error, texts::FileWriteError(Target("large.bin")));
        ASSERT_EQ(host.Questions.size(), 2u);
        EXPECT_EQ(host.Questions[1].Text, texts::FileWriteError(Target("large.bin")));
        EXPECT_EQ(ReadBytes(Target("large.bin")), "old");
        EXPECT_EQ(ReadBytes(Target("d.txt")), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskWhileAskedTest,
                         ::testing::Values(TFullDiskCase{"RoomMadeMeanwhile", true}, TFullDiskCase{"StillFull", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A writer that fails with an exception on the data that begins with "boom".
class TBoomSink final : public IByteSink {
public:
    TBoomSink(std::unique_ptr<IByteSink> inner, std::atomic<bool>& thrown) : inner_(std::move(inner)), thrown_(thrown) {}
    bool Write(const void* data, std::size_t size) override {
        if (std::string_view(static_cast<const char*>(data), size).starts_with("boom")) {
            thrown_ = true;
            throw std::runtime_error("the writer broke down");
        }
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    std::atomic<bool>& thrown_;
};

// The exception is raised on a worker while the first entry is asked about; it becomes the call's
// message at its own entry's turn, after the first entry is done.
TEST_F(EntryWorkersTest, AnExceptionOnAWorkerIsTheMessageAtItsEntrysTurn) {
    std::atomic<bool> thrown{false};
    test_hooks::WrapSink = [&thrown](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
        return std::make_unique<TBoomSink>(std::move(inner), thrown);
    };
    for (const char* name : {"held.txt", "boom.txt", "c.txt"}) WriteTestFile(Target(name), "old");
    auto holder = std::make_unique<driver::HeldFile>(Target("held.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder->Holding());
    host.Answers = {mrRetry};
    bool thrownWhileAsked = false;
    host.OnAsk = [&] {
        thrownWhileAsked = WaitUntil([&] { return thrown.load(); }, kBoundMs);
        holder.reset();
    };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\held.txt", "new"}, {"%InstallDir%\\boom.txt", "boom!"},
                                    {"%InstallDir%\\c.txt", "c"}})),
              "the writer broke down");

    EXPECT_TRUE(thrownWhileAsked);
    EXPECT_EQ(ReadBytes(Target("held.txt")), "new");
    EXPECT_EQ(ReadBytes(Target("boom.txt")), "old");
    EXPECT_EQ(ReadBytes(Target("c.txt")), "old");
    EXPECT_EQ(host.Captions, (std::vector<std::string>{"Файл: held.txt...", "Файл: boom.txt..."}));
    EXPECT_EQ(run.DoneBytes, 3);
}

constexpr int kTimes = 3;

// A writer that lets its first block through and then waits until the window's thread has
// processed its messages `times` more times.
class TGateSink final : public IByteSink {
public:
    TGateSink(std::unique_ptr<IByteSink> inner, std::atomic<int>& processed, int times)
        : inner_(std::move(inner)), processed_(processed), times_(times) {}
    bool Write(const void* data, std::size_t size) override {
        if (blocks_++ == 1) {
            const int from = processed_;
            WaitUntil([&] { return processed_ >= from + times_; }, kBoundMs);
        }
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    std::atomic<int>& processed_;
    int times_;
    int blocks_ = 0;
};

// The window's thread waits for the worker without standing still: it processes messages, and
// the gauge shows the bytes the worker has written so far.
TEST_F(EntryWorkersTest, TheWindowStaysResponsiveWhileAWorkerWritesAnEntry) {
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    std::atomic<int> processed{0};
    test_hooks::WrapSink = [&processed](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
        return std::make_unique<TGateSink>(std::move(inner), processed, kTimes);
    };
    host.OnProcessMessages = [&](int) { ++processed; };
    run.TotalBytes = 1 << 20;
    host.GaugeMaximum = 1 << 20;
    const std::string data = Pattern(40960, 1);

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\t.bin", data}})), "");

    EXPECT_TRUE(ReadBytes(Target("t.bin")) == data);
    // At least kTimes positions while the worker waited with its first block written, then the
    // entry's whole length once it was committed.
    EXPECT_GE(std::count(host.PositionCalls.begin(), host.PositionCalls.end(), 4096), kTimes);
    ASSERT_FALSE(host.PositionCalls.empty());
    EXPECT_EQ(host.PositionCalls.back(), 40960);
    EXPECT_TRUE(std::is_sorted(host.PositionCalls.begin(), host.PositionCalls.end()));
}

// What the run's log is told, in order.
// A test build that holds the run before each entry's turn commits what it lets through as the
// program does: while the window's thread stands before the second entry, the workers commit the
// entries after it.
TEST_F(EntryWorkersTest, AHeldRunCommitsAheadAsTheProgramDoes) {
    constexpr int kCount = 4;
    const TArchiveBytes bytes = Entries(kCount);
    bool committedAhead = false;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index == 1) committedAhead = WaitUntil([&] { return HasNewLength(kCount); }, kBoundMs);
    };

    EXPECT_EQ(Extract(bytes), "");

    EXPECT_TRUE(committedAhead) << "the last entry waited for its turn";
    for (int k = 1; k <= kCount; ++k) EXPECT_TRUE(IsNew(k)) << "entry " << k;
}

// Entries committed ahead of their turn do nothing at their turn that could fail: their folder,
// made at an earlier turn, is not made again. Here it is gone by their turn (moved away, a file
// in its place), which would stop the run at the first of them after all of them were replaced.
TEST_F(EntryWorkersTest, ATurnAfterItsEntryWasCommittedAheadCannotFail) {
    const std::string a = Target("A");
    const TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\A\\0.txt", "0"},
                                              {"%InstallDir%\\B\\1.txt", "1"},
                                              {"%InstallDir%\\A\\2.txt", "2"},
                                              {"%InstallDir%\\A\\3.txt", "3"},
                                              {"%InstallDir%\\A\\4.txt", "4"}});
    TRecordedLog log;
    run.Log = &log;
    bool moved = false;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index != 2) return;
        moved = WaitUntil([&] { return FileSize(a + "\\4.txt") == 1; }, kBoundMs) &&
                WaitUntil([&] { return MoveFileW(Widen(a).c_str(), Widen(Target("moved")).c_str()) != 0; }, kBoundMs);
        WriteTestFile(a, "a file where the folder was");
    };

    EXPECT_EQ(Extract(bytes), "");

    EXPECT_TRUE(moved);
    // The run's staging folder in A went with it. Wine lets a folder be moved while the run holds
    // its staging folder open, and then names that one by its old path still: it is left in the
    // moved folder, empty, and removed here.
    for (const std::string& staging : StagingFoldersBelow(Target("moved"))) {
        EXPECT_EQ(TemporaryFilesBelow(staging), std::vector<std::string>{});
        EXPECT_TRUE(RemoveDirectoryW(Widen(staging).c_str())) << staging;
    }
    for (const char* name : {"2.txt", "3.txt", "4.txt"})
        EXPECT_EQ(ReadBytes(Target("moved\\") + name), std::string(1, name[0]));
    const std::vector<std::pair<std::string, TEntryAction>> expected = {
        {a + "\\0.txt", TEntryAction::Created}, {Target("B\\1.txt"), TEntryAction::Created},
        {a + "\\2.txt", TEntryAction::Created}, {a + "\\3.txt", TEntryAction::Created},
        {a + "\\4.txt", TEntryAction::Created}};
    EXPECT_EQ(log.Entries, expected);
}

// A commit that the drop finds under way is given up, and its file is gone when the drop returns.
TEST_F(EntryWorkersTest, ADropReturnsOnlyOnceTheDroppedFilesAreGone) {
    const std::string bytes = SoundArchive({{"%InstallDir%\\t.txt", Pattern(5000, 1)}}).Bytes();
    WriteTestFile(archive, bytes);
    const UniqueHandle file = OpenArchiveFile(archive);
    ASSERT_TRUE(file);
    std::atomic<bool> holding{false};
    test_hooks::BeforeCommit = [&](std::size_t, const std::function<bool()>& dropped) {
        holding = true;
        WaitUntil(dropped, kBoundMs);
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        holding = false;
        const TRandom random;
        TWaitPacing unpaced;
        TEntryWorkers workers(TFileRange{file.Get(), 0, static_cast<std::int64_t>(bytes.size())}, random, kEntryWorkers,
                              4096, false, unpaced);
        workers.Post(TEntryCopy{run.InstallDir, run.InstallDir, "t.txt", 4, 5000}, {}, 0, "t.txt", true);
        ASSERT_TRUE(WaitUntil([&] { return holding.load(); }, kBoundMs));
        workers.DropAll();
        EXPECT_EQ(TemporaryFilesBelow(run.InstallDir), std::vector<std::string>{});
        EXPECT_FALSE(FileExists(Target("t.txt")));
    }
}

// The quiet tests of the workers (a log notes whether each target existed) leave the process's
// error mode as it was.
TEST_F(EntryWorkersTest, ALoggedRunLeavesTheProcesssErrorModeAlone) {
    constexpr UINT kMode = SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
    const UINT original = SetErrorMode(kMode);
    TRecordedLog log;
    run.Log = &log;
    std::vector<UINT> seen;
    test_hooks::BeforeEntry = [&](std::size_t, const std::function<void()>&) { seen.push_back(GetErrorMode()); };

    const std::string error = Extract(Entries(24));
    const UINT after = SetErrorMode(original);

    EXPECT_EQ(error, "");
    EXPECT_EQ(after, kMode);
    EXPECT_EQ(seen, std::vector<UINT>(24, kMode));
}

// A window of the test's thread, to be sent WM_NULL from a worker.
class TMessageWindow {
public:
    TMessageWindow()
        : handle_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    TMessageWindow(const TMessageWindow&) = delete;
    TMessageWindow& operator=(const TMessageWindow&) = delete;
    ~TMessageWindow() { DestroyWindow(handle_); }
    HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

struct TStuckWorker {
    std::atomic<bool> stuck{false};
    std::atomic<bool> thrown{false};
    std::atomic<int> answered{0};
};

// A writer that, on the entry named "stuck", stands still until the window answers a WM_NULL
// sent to it once the entry named "boom" has failed, as a worker stuck on a slow share would while
// the window's thread waits for it; "boom" fails only once "stuck" is in hand.
class TStuckSink final : public IByteSink {
public:
    TStuckSink(std::unique_ptr<IByteSink> inner, HWND window, TStuckWorker& state)
        : inner_(std::move(inner)), window_(window), state_(state) {}
    bool Write(const void* data, std::size_t size) override {
        const std::string_view bytes(static_cast<const char*>(data), size);
        if (bytes.starts_with("stuck")) {
            state_.stuck = true;
            WaitUntil([&] { return state_.thrown.load(); }, kBoundMs);
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) ++state_.answered;
        }
        if (bytes.starts_with("boom")) {
            WaitUntil([&] { return state_.stuck.load(); }, kBoundMs);
            state_.thrown = true;
            throw std::runtime_error("the writer broke down");
        }
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    HWND window_;
    TStuckWorker& state_;
};

// The first entry fails on its worker; at its turn the extraction ends and waits for the worker
// that is stuck on the second, handling the window's messages meanwhile.
TEST_F(EntryWorkersTest, TheWindowIsAnsweredWhileTheEndWaitsForAStuckWorker) {
    const TMessageWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    TStuckWorker state;
    test_hooks::WrapSink = [&](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
        return std::make_unique<TStuckSink>(std::move(inner), window.Handle(), state);
    };
    host.OnProcessMessages = [](int) { PumpMessages(); };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\boom.txt", "boom!"}, {"%InstallDir%\\stuck.txt", "stuck"}})),
              "the writer broke down");

    EXPECT_EQ(state.answered.load(), 1) << "WM_NULL was not answered while the worker was waited for";
    EXPECT_FALSE(FileExists(Target("stuck.txt")));
}

// An allocation that fails on a worker outside the copy (when it files a written entry) is the
// message at that entry's turn, as any failure of the entry is; the entries after it stay as they were.
TEST_F(EntryWorkersTest, AnAllocationFailureOnAWorkerIsTheMessageAtItsEntrysTurn) {
    const TArchiveBytes bytes = Entries(3);
    test_hooks::WhenWrittenAhead = [](std::size_t index) {
        if (index == 1) throw std::bad_alloc();
    };

    EXPECT_EQ(Extract(bytes), std::bad_alloc().what());

    EXPECT_TRUE(IsNew(1));
    EXPECT_TRUE(IsOld(2));
    EXPECT_TRUE(IsOld(3));
    EXPECT_EQ(host.Captions, (std::vector<std::string>{"Файл: " + Name(1) + "...", "Файл: " + Name(2) + "..."}));
}

// Two entries naming one target, one right after the other: the second is committed by a worker
// once the first's file is closed, not handed back to the window's thread as refused.
TEST_F(EntryWorkersTest, OneTargetTwiceIsCommittedInOrderByTheWorkers) {
    const DWORD windowThread = GetCurrentThreadId();
    std::atomic<int> onTheWindowThread{0};
    test_hooks::BeforeCommit = [&](std::size_t, const std::function<bool()>&) {
        if (GetCurrentThreadId() == windowThread) ++onTheWindowThread;
    };
    TEntries entries;
    for (int k = 1; k <= 12; ++k) entries.push_back({"%InstallDir%\\t.bin", Pattern(100 + k, k)});
    const std::string last = entries.back().second;

    EXPECT_EQ(Extract(SoundArchive(entries)), "");

    EXPECT_TRUE(ReadBytes(Target("t.bin")) == last);
    EXPECT_EQ(onTheWindowThread.load(), 0) << "commits refused and made again on the window's thread";
}

// One target named in two spellings, whose second commit comes while the first's renamed file is
// still open (its close held): the turns compare targets as Windows finds them, so the second waits
// for that close and is committed by a worker, in order, with no question.
struct TSpellings {
    const char* Name;
    std::string First;   // stored paths; "<n>" stands for a file name of this test's own
    std::string Second;
};

class OneTargetInTwoSpellingsTest : public EntryWorkersTest, public ::testing::WithParamInterface<TSpellings> {
protected:
    RegistryOverride scratch;  // the Shell Folders value is this process's own
    RegistryValueGuard fonts{HKEY_CURRENT_USER,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Fonts"};
    static std::string Spelt(std::string stored, const std::string& name) {
        return stored.replace(stored.find("<n>"), 3, name);
    }
};

TEST_P(OneTargetInTwoSpellingsTest, IsCommittedInOrderWithoutAQuestion) {
    // The fonts folder as the registry names it is the Windows folder's Fonts: one folder, two macros.
    fonts.SetText(GetWindowsDir() + "\\Fonts");
    const std::string name = "twice-" + std::to_string(GetCurrentProcessId()) + ".bin";
    const TArchiveBytes bytes = SoundArchive({{Spelt(GetParam().First, name), Pattern(3000, 1)},
                                              {Spelt(GetParam().Second, name), Pattern(2000, 2)},
                                              {"%InstallDir%\\after.txt", "after"}});
    const std::string target = ExpandPathMacros(SplitFilePath(Spelt(GetParam().First, name)).Folder, run.InstallDir) +
                               "\\" + name;
    const DWORD windowThread = GetCurrentThreadId();
    std::atomic<int> onTheWindowThread{0};
    std::atomic<bool> secondWritten{false};
    test_hooks::WhenWrittenAhead = [&](std::size_t index) {
        if (index == 1) secondWritten = true;
    };
    test_hooks::BeforeRenamedClose = [&](std::size_t index) {
        if (index != 0) return;
        // A commit of the second spelling that did not wait for this close would be refused now.
        WaitUntil([&] { return secondWritten.load(); }, kBoundMs);
        Sleep(200);
    };
    test_hooks::BeforeCommit = [&](std::size_t, const std::function<bool()>&) {
        if (GetCurrentThreadId() == windowThread) ++onTheWindowThread;
    };

    EXPECT_EQ(Extract(bytes), "");

    EXPECT_TRUE(secondWritten);
    EXPECT_TRUE(ReadBytes(target) == Pattern(2000, 2));
    EXPECT_EQ(host.Questions.size(), 0u);
    EXPECT_EQ(onTheWindowThread.load(), 0) << "a commit refused and made again on the window's thread";
    DeleteFileW(Widen(target).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, OneTargetInTwoSpellingsTest,
    ::testing::Values(TSpellings{"LetterCase", "%InstallDir%\\<n>", "%InstallDir%\\SUB\\..\\<n>"},
                      TSpellings{"DotDot", "%InstallDir%\\<n>", "%InstallDir%\\sub\\..\\<n>"},
                      TSpellings{"FontsMacros", "%WinDir%\\Fonts\\<n>", "%Fonts%\\<n>"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A turn whose entry was committed ahead fails (an allocation, here raised where the turn begins)
// after the workers committed the entries behind it: nothing more is committed, and every target
// replaced has its line in the log, in table order.
TEST_F(EntryWorkersTest, AFailureAtATurnCommittedAheadLeavesEveryReplacedTargetLogged) {
    constexpr int kCount = 8;
    const TArchiveBytes bytes = Entries(kCount);
    TRecordedLog log;
    run.Log = &log;
    bool committedAhead = false;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index != 2) return;
        committedAhead = WaitUntil([&] { return HasNewLength(3) && HasNewLength(4) && HasNewLength(5); }, kBoundMs);
        throw std::bad_alloc();
    };

    EXPECT_EQ(Extract(bytes), std::bad_alloc().what());

    ASSERT_TRUE(committedAhead);
    EXPECT_TRUE(CommittedInOrder(kCount));
    std::vector<std::pair<std::string, TEntryAction>> replaced;
    for (int k = 1; k <= kCount; ++k)
        if (IsNew(k)) replaced.push_back({Target(Name(k)), TEntryAction::Replaced});
    EXPECT_GE(replaced.size(), 5u);
    EXPECT_EQ(log.Entries, replaced);
}

// A wait for a worker handles the window's messages 50 ms after they were last handled, wherever
// that was: here the turn's own work took 40 ms of the extraction's clock before it waits, and
// the first handling in the wait comes 10 ms later, not 50. The clock steps 1 ms at each reading.
TEST_F(EntryWorkersTest, AWaitHandlesMessagesCountedFromTheirLastHandling) {
    std::uint64_t now = 0;
    test_hooks::ExtractionClock = [&now] { return ++now; };
    std::vector<std::uint64_t> handled;  // the clock at each handling
    std::atomic<int> handlings{0};
    std::atomic<bool> turnBegun{false};
    host.OnProcessMessages = [&](int) {
        handled.push_back(now);
        ++handlings;
    };
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index != 1) return;
        now += 40;
        turnBegun = true;
    };
    const DWORD windowThread = GetCurrentThreadId();
    test_hooks::BeforeCommit = [&](std::size_t index, const std::function<bool()>& dropped) {
        if (index != 1 || GetCurrentThreadId() == windowThread) return;
        // Held until the window's thread has waited for it through three handlings.
        WaitUntil([&] { return turnBegun.load() || dropped(); }, kBoundMs);
        const int from = handlings;
        WaitUntil([&] { return handlings >= from + 3 || dropped(); }, kBoundMs);
    };

    EXPECT_EQ(Extract(Entries(3)), "");

    ASSERT_GE(handled.size(), 5u);
    for (std::size_t i = 1; i < handled.size(); ++i)
        EXPECT_LE(handled[i] - handled[i - 1], kProcessMessagesIntervalMs + 2) << "handling " << i;
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(IsNew(k)) << "entry " << k;
}

// Entries the check decided about (skipped, or already holding the update) take no slot of the
// ring. Here the first entry's renamed file stays open (its close held, as a virus scanner holds
// a large new file) while the turns pass the ring's size: the turn after the decided entry posts
// its own entry, waiting for the slot that file holds, and never takes that slot as its own.
struct TDecidedCase {
    const char* Name;
    TTargetPlan Plan;
    TEntryAction Logged;
};

class DecidedWhileACloseIsHeldTest : public EntryWorkersTest, public ::testing::WithParamInterface<TDecidedCase> {};

TEST_P(DecidedWhileACloseIsHeldTest, EveryOtherEntryIsWrittenAndLoggedOnce) {
    constexpr int kCount = 19;    // entries 1..19 at the table's places 0..18
    constexpr int kDecided = 17;  // at place 16, the ring's size after the first entry
    const TArchiveBytes bytes = Entries(kCount);
    if (GetParam().Plan == TTargetPlan::Unchanged) WriteTestFile(Target(Name(kDecided)), New(kDecided));
    WriteTestFile(archive, bytes.Bytes());
    TArchiveView view = OpenArchiveView(archive);
    ReadViewBlocks(view);
    PlaceViewEntries(view, run.InstallDir);
    view.Plans.assign(kCount, TTargetPlan::Write);
    view.Plans[kDecided - 1] = GetParam().Plan;
    TRecordedLog log;
    run.Log = &log;
    std::atomic<bool> turnAfterBegun{false};
    std::atomic<int> handlings{0};
    host.OnProcessMessages = [&](int) { ++handlings; };
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index == kDecided) turnAfterBegun = true;
    };
    test_hooks::BeforeRenamedClose = [&](std::size_t index) {
        if (index != 0) return;
        // Until the turn after the decided entry has begun and the window's thread has handled
        // its messages since, as it does while it waits.
        WaitUntil([&] { return turnAfterBegun.load(); }, kBoundMs);
        const int from = handlings;
        WaitUntil([&] { return handlings > from; }, kBoundMs);
    };

    TMessages messages;
    ExtractArchive(view, messages, run, host);

    EXPECT_EQ(messages.Error, "");
    ASSERT_TRUE(turnAfterBegun);
    std::vector<std::pair<std::string, TEntryAction>> expected;
    for (int k = 1; k <= kCount; ++k) {
        expected.push_back({Target(Name(k)), k == kDecided ? GetParam().Logged : TEntryAction::Replaced});
        if (k == kDecided && GetParam().Plan == TTargetPlan::Skip) EXPECT_TRUE(IsOld(k)) << "entry " << k;
        else EXPECT_TRUE(IsNew(k)) << "entry " << k;
    }
    EXPECT_EQ(log.Entries, expected);
}

INSTANTIATE_TEST_SUITE_P(Plans, DecidedWhileACloseIsHeldTest,
                         ::testing::Values(TDecidedCase{"Skipped", TTargetPlan::Skip, TEntryAction::Skipped},
                                           TDecidedCase{"Unchanged", TTargetPlan::Unchanged, TEntryAction::Unchanged}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
