// Reading an archive file through TFileByteSource: small reads after a seek go straight to the
// file and later ones through the buffer; whichever way, every read delivers the file's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_stream_win.h"
#include "global/handles_win.h"
#include "global/wide_win.h"
#include "support/temp_folder.h"

namespace {

TEST(FileByteSource, DeliversTheFileBytesWhateverTheOrderOfSeeksAndReads) {
    TempFolder folder;
    std::string content(300, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 1);
    WriteTestFile(folder / "data.bin", content);
    UniqueHandle file(CreateFileW(Widen(folder / "data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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

}  // namespace
