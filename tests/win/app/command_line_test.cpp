// The command line is split as the system splits it: the portable splitter against
// CommandLineToArgvW, on the lines of the native table and on what /D= and /LOG= meet.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "global/wide_win.h"

namespace {

std::vector<std::string> SystemSplit(const std::string& line) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(Widen(line).c_str(), &count);
    std::vector<std::string> split;
    for (int i = 1; arguments && i < count; ++i) split.push_back(Narrow(arguments[i]));
    LocalFree(arguments);
    return split;
}

std::vector<std::string> OurSplit(const std::string& line) {
    std::vector<std::string> split;
    for (const TArgument& argument : SplitArguments(line)) split.push_back(argument.Text);
    return split;
}

class SplitLikeTheSystem : public testing::TestWithParam<const char*> {};

TEST_P(SplitLikeTheSystem, GivesTheArgumentsOfCommandLineToArgvW) {
    EXPECT_EQ(OurSplit(GetParam()), SystemSplit(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLikeTheSystem,
    testing::Values("p a b", "p  \t a\t\tb  ", "\"p q\" \"a b\" c", "p a\"b c\"d", "p a\\\\b", "p a\\\"b",
                    "p a\\\\\"b c\"", "p a\\\\\\\"b", "p \"\"", "p \"a\"\"b\"", "p \"C:\\x\\\" y",
                    "p /LOG=\"C:\\a b\\л.log\"", "\"p\"x a", "p",
                    "\"C:\\Program Files\\x\\setup.exe\" /S \"/LOG=C:\\my logs\\журнал.log\" /D=C:\\Мои программы\\K",
                    "setup.exe /S /D=\"C:\\Program Files\\Korlund\""));

}  // namespace
