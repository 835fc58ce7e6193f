/*
 * Checks CopyStream against in-memory ends: a source that serves a string and a sink that gathers
 * what it is given. Each test picks the length, the buffer size and sometimes the sink's room,
 * then judges the returned TCopyResult and, where it matters, the bytes that arrived or the
 * progress ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/copy_stream.h"

namespace {

class TStringSource final : public IByteSource {
public:
    explicit TStringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        // at_ never passes the end, so the subtraction cannot wrap; once the string is used up, n
        // is 0.
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        // Records the size asked for, not the size returned, so a short read cannot hide an
        // oversized request.
        largestRead = std::max(largestRead, size);
        return n;
    }
    std::size_t largestRead = 0;

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

class TStringSink final : public IByteSink {
public:
    bool Write(const void* data, std::size_t size) override {
        // A write that does not fit is refused whole, leaving bytes as it was.
        if (bytes.size() + size > room) return false;
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    std::string bytes;
    std::size_t room = SIZE_MAX;
};

TEST(CopyStream, CopiesExactlyTheLengthThroughTheBuffer) {
    TStringSource source("0123456789abcdef-rest");
    TStringSink sink;
    // 16 is no multiple of 5: three full blocks, then one byte, and "-rest" must stay out of the
    // sink.
    std::vector<char> buffer(5);
    EXPECT_EQ(CopyStream(source, sink, 16, buffer), TCopyResult::Done);
    EXPECT_EQ(sink.bytes, "0123456789abcdef");
    EXPECT_EQ(source.largestRead, 5u);
}

TEST(CopyStream, LengthZeroCopiesNothing) {
    TStringSource source("abc");
    TStringSink sink;
    std::vector<char> buffer(4);
    EXPECT_EQ(CopyStream(source, sink, 0, buffer), TCopyResult::Done);
    EXPECT_EQ(sink.bytes, "");
}

TEST(CopyStream, ShortSourceIsAReadFailure) {
    TStringSource source("abcdefg");
    TStringSink sink;
    std::vector<char> buffer(4);
    EXPECT_EQ(CopyStream(source, sink, 8, buffer), TCopyResult::ReadFailed);
}

TEST(CopyStream, NegativeLengthIsAReadFailure) {
    TStringSource source("abc");
    TStringSink sink;
    std::vector<char> buffer(4);
    EXPECT_EQ(CopyStream(source, sink, -1, buffer), TCopyResult::ReadFailed);
}

TEST(CopyStream, RefusedWriteIsAWriteFailure) {
    TStringSource source(std::string(100, 'x'));
    TStringSink sink;
    // Three blocks of 16 make 48; the fourth would make 64, past 50.
    sink.room = 50;
    std::vector<char> buffer(16);
    EXPECT_EQ(CopyStream(source, sink, 100, buffer), TCopyResult::WriteFailed);
}

TEST(CopyStream, TicksWhenTheIntervalHasPassed) {
    TStringSource source(std::string(100, 'x'));
    TStringSink sink;
    std::vector<char> buffer(10);
    std::uint64_t now = 0;
    std::vector<std::int64_t> ticks;
    TCopyPacing pacing{[&] { return now += 40; }, 100, [&](std::int64_t copied) { ticks.push_back(copied); }};
    EXPECT_EQ(CopyStream(source, sink, 100, buffer, pacing), TCopyResult::Done);
    // The clock reads 40 at the start, then 80, 120, 160 ... after each block.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{30, 60, 90}));
}

}  // namespace
