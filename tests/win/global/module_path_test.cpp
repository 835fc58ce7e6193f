// ModuleFileName: the running program's full path, whatever buffer it starts with.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>

#include "global/module_path_win.h"
#include "global/wide_win.h"

namespace {

// The path read once into a buffer of the longest possible path, independently of the routine
// under test.
std::string OwnPathInOneRead() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    buffer.resize(length);
    return Narrow(buffer);
}

// Wine cannot start a program from a folder longer than MAX_PATH, so the growing buffer is
// exercised with first buffers too small for this program's own path.
TEST(ModuleFileName, PathLongerThanTheFirstBuffer) {
    const std::string own = OwnPathInOneRead();
    ASSERT_TRUE(own.ends_with("\\win_tests.exe")) << own;
    for (std::size_t first : {1u, 4u, 17u, static_cast<unsigned>(own.size()), static_cast<unsigned>(MAX_PATH)}) {
        EXPECT_EQ(ModuleFileName(first), own) << first;
    }
}

}  // namespace
