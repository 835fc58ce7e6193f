// Reading an archive file through TFileByteSource: small reads after a seek go straight to the
// file and later ones through the buffer; whichever way, and whichever source read the handle
// before, every read delivers the file's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_stream_win.h"
#include "global/handles_win.h"
#include "global/wide_win.h"
#include "support/temp_folder.h"

namespace {

// A file of `size` bytes, no two neighbours alike, written in `folder` and open for reading.
struct TDataFile {
    std::string Content;
    UniqueHandle Handle;
};
TDataFile OpenDataFile(const TempFolder& folder, std::size_t size) {
    TDataFile data{std::string(size, '\0'), {}};
    for (std::size_t i = 0; i < size; ++i) data.Content[i] = static_cast<char>(i * 7 + 1);
    WriteTestFile(folder / "data.bin", data.Content);
    data.Handle.Reset(CreateFileW(Widen(folder / "data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return data;
}

TEST(FileByteSource, DeliversTheFileBytesWhateverTheOrderOfSeeksAndReads) {
    TempFolder folder;
    const TDataFile data = OpenDataFile(folder, 300);
    const std::string& content = data.Content;
    const UniqueHandle& file = data.Handle;
    ASSERT_TRUE(file);
    TFileByteSource source(file.Get(), 16);  // a small buffer, so that reads cross its end

    struct Step {
        long long seek;  // -1: no seek before the read
        std::size_t size;
        std::size_t from;       // where the delivered bytes lie in the file
        std::size_t delivered;  // how many
    };
    const Step steps[] = {
        {-1, 4, 0, 4},     {-1, 4, 4, 4},     {-1, 10, 8, 10},  // table fields from the start
        {200, 4, 200, 4},                                      // a data length after a seek
        {-1, 4, 204, 4},   {-1, 30, 208, 30}, {-1, 3, 238, 3},  // then what follows it
        {204, 40, 204, 40},                                    // the block after its length
        {5, 2, 5, 2},      {-1, 2, 7, 2},
        {298, 4, 298, 2},  {-1, 4, 300, 0},                    // the end of the file
        {1000, 4, 300, 0},                                     // beyond it
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "seek " << step.seek << ", read " << step.size);
        if (step.seek >= 0) {
            ASSERT_TRUE(source.Seek(step.seek));
        }
        std::vector<char> got(step.size, '?');
        ASSERT_EQ(source.Read(got.data(), step.size), step.delivered);
        EXPECT_EQ(std::string(got.data(), step.delivered), content.substr(step.from, step.delivered));
    }
    EXPECT_FALSE(source.Seek(-1));
}

TEST(FileByteSource, SourcesTakingTurnsOnOneHandleEachReadTheirOwnPlace) {
    TempFolder folder;
    const TDataFile file = OpenDataFile(folder, 4096);
    const std::string& content = file.Content;
    ASSERT_TRUE(file.Handle);
    // The check's reader and the extraction's take turns on the archive's handle: each one's
    // reads follow its own seeks, whatever the other read in between.
    TFileByteSource table(file.Handle.Get(), 0);
    TFileByteSource data(file.Handle.Get(), 0);
    ASSERT_TRUE(table.Seek(100));
    ASSERT_TRUE(data.Seek(3000));
    for (std::size_t step = 0; step < 4; ++step) {
        std::vector<char> got(10, '?');
        ASSERT_EQ(table.Read(got.data(), got.size()), got.size());
        EXPECT_EQ(std::string(got.data(), got.size()), content.substr(100 + step * 10, 10));
        ASSERT_EQ(data.Read(got.data(), got.size()), got.size());
        EXPECT_EQ(std::string(got.data(), got.size()), content.substr(3000 + step * 10, 10));
    }
}

}  // namespace
