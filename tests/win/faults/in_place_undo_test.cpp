// A target that another program holds open with write sharing is written over in place. Its old
// bytes are copied beside it first: whichever step fails, the old bytes and length come back and
// the copy goes. A target that is not replaced keeps its attributes.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/extraction_test.h"
#include "support/held_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr std::int64_t kMiB = 1 << 20;

// A writer that takes `left` more bytes, stores what fits of a larger write, and refuses.
class TFailAfterSink final : public IByteSink {
public:
    TFailAfterSink(std::unique_ptr<IByteSink> inner, std::int64_t left) : inner_(std::move(inner)), left_(left) {}
    bool Write(const void* data, std::size_t size) override {
        if (static_cast<std::int64_t>(size) > left_) {
            if (left_ > 0) inner_->Write(data, static_cast<std::size_t>(left_));
            left_ = 0;
            return false;
        }
        left_ -= static_cast<std::int64_t>(size);
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    std::int64_t left_;
};

// The writers an entry makes, in order: 1 its temporary file; for a target written in place,
// 2 the copy of the old bytes, 3 the write over the target, 4 putting the old bytes back.
enum TWriter { kTemporary = 1, kCopy = 2, kOverwrite = 3, kPutBack = 4 };

class InPlaceTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
        WriteTestFile(target, old);
        test_hooks::CopyBufferSize = [] { return std::size_t{64} << 10; };
        test_hooks::WrapSink = [this](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
            ++made;
            if (onMade) onMade(made);
            const auto failing = failAfter.find(made);
            if (failing == failAfter.end()) return inner;
            return std::make_unique<TFailAfterSink>(std::move(inner), failing->second);
        };
    }
    std::string ExtractHeld(const std::string& data) {
        return Extract(SoundArchive({{"%InstallDir%\\held.bin", data}}));
    }

    std::string target = folder / "install\\held.bin";
    const std::string old = Pattern(3 * kMiB, 1);
    std::map<int, std::int64_t> failAfter;  // writer -> bytes it takes before it fails
    int made = 0;
    std::function<void(int)> onMade;
};

struct TFailureCase {
    const char* Name;
    std::int64_t Length;  // of the new contents
    TWriter Failing;
    std::int64_t After;
};

class InPlaceFailureTest : public InPlaceTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(InPlaceFailureTest, PutsTheOldBytesBackAndAsks) {
    const TFailureCase& c = GetParam();
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    failAfter[c.Failing] = c.After;
    host.Answers = {mrIgnore};

    EXPECT_EQ(ExtractHeld(Pattern(c.Length, 2)), "");

    holder.Release();
    // The failure was met where the case says: after the copy, the old bytes were put back.
    EXPECT_EQ(made, c.Failing == kCopy ? kCopy : kPutBack);
    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(target));
    const std::string now = ReadBytes(target);
    EXPECT_EQ(now.size(), old.size());
    EXPECT_TRUE(now == old) << "the held file is neither old nor new";
    EXPECT_EQ(run.DoneBytes, c.Length);  // skipped, and counted
}

INSTANTIATE_TEST_SUITE_P(
    Points, InPlaceFailureTest,
    ::testing::Values(TFailureCase{"CopyOfTheOldBytes", 3 * kMiB, kCopy, kMiB},
                      TFailureCase{"OverwriteAtOnce", 3 * kMiB, kOverwrite, 0},
                      TFailureCase{"OverwriteAfterOneMiB", 3 * kMiB, kOverwrite, kMiB},
                      TFailureCase{"OverwriteOneByteShort", 3 * kMiB, kOverwrite, 3 * kMiB - 1},
                      TFailureCase{"LongerEntryWhileGrowing", 5 * kMiB, kOverwrite, 4 * kMiB},
                      TFailureCase{"ShorterEntryHalfWay", kMiB, kOverwrite, kMiB / 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InPlaceTest, RetryAfterAFailedOverwriteWritesTheNewBytes) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    failAfter[kOverwrite] = kMiB;
    host.Answers = {mrRetry};
    const std::string data = Pattern(2 * kMiB, 3);

    EXPECT_EQ(ExtractHeld(data), "");

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(ReadBytes(target) == data);
}

TEST_F(InPlaceTest, WhenTheOldBytesCannotBePutBackTheirCopyStays) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    failAfter[kOverwrite] = kMiB;
    failAfter[kPutBack] = kMiB / 2;
    host.Answers = {mrIgnore};

    EXPECT_EQ(ExtractHeld(Pattern(3 * kMiB, 2)), "");

    holder.Release();
    const std::vector<std::string> left = TemporaryFilesBelow(folder.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].substr(0, left[0].rfind('\\') + 1), folder / "install\\");
    EXPECT_TRUE(left[0].substr(left[0].rfind('\\') + 1).starts_with("~held.bin.")) << left[0];
    EXPECT_TRUE(ReadBytes(left[0]) == old) << "the copy does not hold the old bytes";
    DeleteFileW(Widen(left[0]).c_str());
}

TEST_F(InPlaceTest, AnExceptionDuringTheOverwritePutsTheOldBytesBack) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    // A clock that has always moved on, so that messages are processed after every block.
    test_hooks::ExtractionClock = [now = std::uint64_t{0}]() mutable { return now += 1000; };
    bool overwriting = false;
    onMade = [&](int writer) { overwriting = writer == kOverwrite; };
    host.OnProcessMessages = [&](int) {
        if (overwriting) throw std::runtime_error("closed during the write");
    };

    EXPECT_EQ(ExtractHeld(Pattern(3 * kMiB, 2)), "closed during the write");

    holder.Release();
    EXPECT_EQ(made, kPutBack);
    EXPECT_TRUE(ReadBytes(target) == old);
}

struct TAttributeCase {
    const char* Name;
    DWORD Attributes;
    driver::HeldFile::TSharing Sharing;
    bool FailOverwrite;
};

class KeptAttributesTest : public InPlaceTest, public ::testing::WithParamInterface<TAttributeCase> {};

// Neither replaced nor written: the attributes are as they were, not merely the bytes.
TEST_P(KeptAttributesTest, TargetNotReplacedKeepsItsAttributes) {
    const TAttributeCase& c = GetParam();
    driver::HeldFile holder(target, c.Sharing);
    ASSERT_TRUE(holder.Holding());
    SetAttributes(target, c.Attributes);  // once held: the holder opens it for writing
    if (c.FailOverwrite) failAfter[kOverwrite] = kMiB / 2;
    host.Answers = {mrIgnore};

    EXPECT_EQ(ExtractHeld(Pattern(kMiB, 2)), "");

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(Attributes(target) & ~FILE_ATTRIBUTE_ARCHIVE, c.Attributes);
    EXPECT_TRUE(ReadBytes(target) == old);
    SetAttributes(target, FILE_ATTRIBUTE_NORMAL);
}

constexpr DWORD kVisible = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

INSTANTIATE_TEST_SUITE_P(
    Attributes, KeptAttributesTest,
    ::testing::Values(
        TAttributeCase{"ReadOnlyHeld", FILE_ATTRIBUTE_READONLY, driver::HeldFile::TSharing::None, false},
        TAttributeCase{"HiddenHeld", FILE_ATTRIBUTE_HIDDEN, driver::HeldFile::TSharing::None, false},
        TAttributeCase{"SystemHeld", FILE_ATTRIBUTE_SYSTEM, driver::HeldFile::TSharing::None, false},
        TAttributeCase{"AllThreeHeld", kVisible, driver::HeldFile::TSharing::None, false},
        TAttributeCase{"ReadOnlyFailedInPlace", FILE_ATTRIBUTE_READONLY, driver::HeldFile::TSharing::ReadWrite, true},
        TAttributeCase{"AllThreeFailedInPlace", kVisible, driver::HeldFile::TSharing::ReadWrite, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A read-only target held with write sharing can be written only once its attributes are reset:
// it then holds the new bytes with normal attributes, as a replaced one does.
TEST_F(InPlaceTest, ReadOnlyTargetWrittenInPlaceEndsNormal) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    SetAttributes(target, kVisible);
    const std::string data = Pattern(kMiB, 2);

    EXPECT_EQ(ExtractHeld(data), "");

    holder.Release();
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_EQ(made, kOverwrite);
    EXPECT_TRUE(ReadBytes(target) == data);
    EXPECT_EQ(Attributes(target) & kVisible, 0u);
}

}  // namespace
