// What setup.exe is asked to do by its command line. Switches are ASCII and case-insensitive:
//   /S            no window, no box, no question
//   /D=<folder>   the installation folder: the rest of the line, blanks included, must come last
//   /LOG=<file>   a UTF-8 log of the run
//   /?            the box of switches and exit statuses
// With none of them the program is the wizard alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TCommandLine {
    bool Silent = false;
    bool Help = false;
    std::optional<std::string> InstallFolder;
    std::optional<std::string> LogFile;
    // The first argument that is not understood (an unknown or repeated switch, an empty value,
    // a /D= that is not last).
    std::optional<std::string> NotUnderstood;
    // When that is a /D= followed by what can only be another switch: that switch and the rest of
    // the line, without quotes. The arguments from there on are still read, so that a /LOG= among
    // them is known.
    std::optional<std::string> AfterFolder;
};

// `commandLine` is the whole line as the system keeps it (GetCommandLineW in UTF-8), the
// program's own name first.
TCommandLine ParseCommandLine(std::string_view commandLine);

struct TArgument {
    std::string Text;    // as CommandLineToArgvW gives it: quotes and their escapes resolved
    std::size_t Start;   // where it begins in the line, before any quote
};
// The arguments after the program's name, split by the rules of CommandLineToArgvW.
std::vector<TArgument> SplitArguments(std::string_view commandLine);
