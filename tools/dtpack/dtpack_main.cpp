#include <iostream>
#include <string>
#include <vector>

#include "dtpack/cli.h"
#include "dtpack/platform.h"
#include "dtpack/utf8_path.h"

namespace {

// Progress goes to the error output only when a person watches it: a log file gets none.
dtpack::ProgressOutput Progress() {
    dtpack::ProgressOutput progress;
    if (dtpack::ErrorOutputIsTerminal()) progress.Terminal = &std::cerr;
    return progress;
}

}  // namespace

#ifdef _WIN32
// The wide command line: narrow arguments on Windows come in the ANSI code page and lose Cyrillic.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(dtpack::Utf8FromPath(argv[i]));
    return dtpack::RunDtpack(args, std::cout, std::cerr, Progress());
}
#else
int main(int argc, char** argv) {
    return dtpack::RunDtpack(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, Progress());
}
#endif
