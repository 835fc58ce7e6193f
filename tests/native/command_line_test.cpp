#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct CommandLineCase {
    const char* Line;
    bool Silent = false;
    bool Help = false;
    std::optional<std::string> Folder = std::nullopt;
    std::optional<std::string> Log = std::nullopt;
    std::optional<std::string> NotUnderstood = std::nullopt;
    std::optional<std::string> AfterFolder = std::nullopt;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.Line; }

class CommandLineCases : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineCases, AreReadAsTheInstallerActsOnThem) {
    const CommandLineCase& expected = GetParam();
    const TCommandLine parsed = ParseCommandLine(expected.Line);
    EXPECT_EQ(parsed.Silent, expected.Silent);
    EXPECT_EQ(parsed.Help, expected.Help);
    EXPECT_EQ(parsed.InstallFolder, expected.Folder);
    EXPECT_EQ(parsed.LogFile, expected.Log);
    EXPECT_EQ(parsed.NotUnderstood, expected.NotUnderstood);
    EXPECT_EQ(parsed.AfterFolder, expected.AfterFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    testing::Values(
        // No arguments: the wizard alone, however the program's name is written.
        CommandLineCase{.Line = "setup.exe"}, CommandLineCase{.Line = "\"C:\\Program Files\\x\\setup.exe\""},
        CommandLineCase{.Line = "\"C:\\a b\\setup.exe\"   \t "}, CommandLineCase{.Line = ""},
        // The switches, in either case; a name with blanks before them.
        CommandLineCase{.Line = "\"C:\\a b\\setup.exe\" /S", .Silent = true}, CommandLineCase{.Line = "setup.exe /s", .Silent = true},
        CommandLineCase{.Line = "setup.exe /?", .Help = true}, CommandLineCase{.Line = "setup.exe /S /?", .Silent = true, .Help = true},
        CommandLineCase{.Line = "setup.exe /LOG=C:\\logs\\setup.log", .Log = "C:\\logs\\setup.log"},
        CommandLineCase{.Line = "setup.exe /log=\"C:\\my logs\\журнал.log\" /S", .Silent = true, .Log = "C:\\my logs\\журнал.log"},
        // /D= takes the rest of the line, blanks and Cyrillic letters included, trailing blanks not.
        CommandLineCase{.Line = "setup.exe /S /D=C:\\Program Files\\Korlund", .Silent = true, .Folder = "C:\\Program Files\\Korlund"},
        CommandLineCase{.Line = "setup.exe /D=D:\\Мои программы\\Korlund  \t", .Folder = "D:\\Мои программы\\Korlund"},
        CommandLineCase{.Line = "setup.exe /D=\"C:\\Program Files\\Korlund\"", .Folder = "C:\\Program Files\\Korlund"},
        CommandLineCase{.Line = "setup.exe \"/D=C:\\a  b\"", .Folder = "C:\\a  b"},
        CommandLineCase{.Line = "setup.exe /D=C:\\", .Folder = "C:\\"},
        // Blanks at either end go, as the wizard trims its field; inside, quoted or not, they stay.
        CommandLineCase{.Line = "setup.exe /S \"/D= C:\\Program Files\\Korlund\"", .Silent = true, .Folder = "C:\\Program Files\\Korlund"},
        CommandLineCase{.Line = "setup.exe /D= \t C:\\a  b \t", .Folder = "C:\\a  b"},
        CommandLineCase{.Line = "setup.exe /D=\"  C:\\a b  \"", .Folder = "C:\\a b"},
        CommandLineCase{.Line = "setup.exe /D=  C:\\  ", .Folder = "C:\\"},
        // Not understood: unknown, repeated, or a value missing. /S is still seen, for no box.
        CommandLineCase{.Line = "setup.exe /X", .NotUnderstood = "/X"},
        CommandLineCase{.Line = "setup.exe /X /S", .Silent = true, .NotUnderstood = "/X"},
        CommandLineCase{.Line = "setup.exe /S /S", .Silent = true, .NotUnderstood = "/S"},
        CommandLineCase{.Line = "setup.exe /LOG=", .NotUnderstood = "/LOG="},
        CommandLineCase{.Line = "setup.exe /LOG=a /LOG=b", .Log = "a", .NotUnderstood = "/LOG=b"},
        CommandLineCase{.Line = "setup.exe /D=", .NotUnderstood = "/D="},
        CommandLineCase{.Line = "setup.exe /D=  \"\" ", .NotUnderstood = "/D="},
        CommandLineCase{.Line = "setup.exe /D= \t ", .NotUnderstood = "/D="},
        CommandLineCase{.Line = "setup.exe S", .NotUnderstood = "S"},
        CommandLineCase{.Line = "setup.exe -S", .NotUnderstood = "-S"},
        CommandLineCase{.Line = "setup.exe /Silent", .NotUnderstood = "/Silent"},
        CommandLineCase{.Line = "setup.exe \"\"", .NotUnderstood = ""},
        CommandLineCase{.Line = "setup.exe /? /Д", .Help = true, .NotUnderstood = "/Д"},
        // /D= followed by what can only be another switch: a blank and then "/" and a letter, or a
        // quote. A path holds neither, so the folder cannot go on there: /D= was not last. The
        // arguments from that switch on are still read, a log among them too.
        CommandLineCase{.Line = "setup.exe /LOG=a.log /d=C:\\x /S", .Silent = true, .Log = "a.log",
                        .NotUnderstood = "/d=C:\\x", .AfterFolder = "/S"},
        CommandLineCase{.Line = "setup.exe /S \"/D=C:\\Program Files\\Korlund\" /LOG=C:\\Logs\\order.log ",
                        .Silent = true, .Log = "C:\\Logs\\order.log", .NotUnderstood = "/D=C:\\Program Files\\Korlund",
                        .AfterFolder = "/LOG=C:\\Logs\\order.log"},
        CommandLineCase{.Line = "setup.exe /D=C:\\Program Files\\Korlund \"/LOG=C:\\my logs\\u.log\"",
                        .Log = "C:\\my logs\\u.log", .NotUnderstood = "/D=C:\\Program",
                        .AfterFolder = "/LOG=C:\\my logs\\u.log"},
        CommandLineCase{.Line = "setup.exe /D=\"C:\\Program Files\\Korlund\" /s", .Silent = true,
                        .NotUnderstood = "/D=C:\\Program Files\\Korlund", .AfterFolder = "/s"},
        CommandLineCase{.Line = "setup.exe /D=/S", .NotUnderstood = "/D=/S", .AfterFolder = "/S"},
        CommandLineCase{.Line = "setup.exe /D= \t/LOG=a.log", .Log = "a.log", .NotUnderstood = "/D=", .AfterFolder = "/LOG=a.log"},
        // The first argument not understood is the one named.
        CommandLineCase{.Line = "setup.exe /X /D=C:\\a /S", .Silent = true, .NotUnderstood = "/X"},
        // Blanks and quotes where the folder or the switch is only quoted stay the folder's.
        CommandLineCase{.Line = "setup.exe \"/D=C:\\a b \" ", .Folder = "C:\\a b"},
        CommandLineCase{.Line = "setup.exe /D=C:\\a-/b", .Folder = "C:\\a-/b"},
        CommandLineCase{.Line = "setup.exe /D=C:\\a /1", .Folder = "C:\\a /1"}));

struct SplitCase {
    const char* Line;
    std::vector<std::string> Arguments;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.Line; }

class SplitCases : public testing::TestWithParam<SplitCase> {};

std::vector<std::string> Texts(const std::vector<TArgument>& arguments) {
    std::vector<std::string> texts;
    for (const TArgument& argument : arguments) texts.push_back(argument.Text);
    return texts;
}

TEST_P(SplitCases, FollowTheRulesOfTheSystem) {
    EXPECT_EQ(Texts(SplitArguments(GetParam().Line)), GetParam().Arguments);
}

// The same lines are given to CommandLineToArgvW by the Windows tests (tests/win/wizard).
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCases,
    testing::Values(SplitCase{"p a b", {"a", "b"}}, SplitCase{"p  \t a\t\tb  ", {"a", "b"}},
                    SplitCase{"\"p q\" \"a b\" c", {"a b", "c"}}, SplitCase{"p a\"b c\"d", {"ab cd"}},
                    SplitCase{"p a\\\\b", {"a\\\\b"}}, SplitCase{"p a\\\"b", {"a\"b"}},
                    SplitCase{"p a\\\\\"b c\"", {"a\\b c"}}, SplitCase{"p a\\\\\\\"b", {"a\\\"b"}},
                    SplitCase{"p \"\"", {""}}, SplitCase{"p \"a\"\"b\"", {"a\"b"}},
                    SplitCase{"p \"C:\\x\\\" y", {"C:\\x\" y"}}, SplitCase{"p /LOG=\"C:\\a b\\л.log\"", {"/LOG=C:\\a b\\л.log"}},
                    SplitCase{"\"p\"x a", {"x", "a"}}, SplitCase{"p", {}}));

TEST(SplitArguments, TellsWhereEachArgumentBegins) {
    const std::vector<TArgument> arguments = SplitArguments("\"a b\\setup.exe\"  /S   \"/D=x\"");
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0].Start, 17u);
    EXPECT_EQ(arguments[1].Start, 22u);
}

}  // namespace
