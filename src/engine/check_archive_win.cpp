#include "engine/check_archive_win.h"

#include <exception>

#include "engine/archive_verdict.h"
#include "global/long_path_win.h"
#include "global/shell_folders_win.h"
#include "global/ui_texts.h"

std::string CheckBeforeFirstWrite(TArchiveView& view, const TRunContext& run, TRunTargets& targets, std::size_t archive) {
    try {
        ReadViewBlocks(view);
        // Targets are compared as Windows will find them: macros expanded, the path normalised.
        TRunPlace place{targets, archive, [](const std::string& path) { return ResolvedPath(path); }};
        return JudgeArchiveEntries(
                   view.Check, view.Path,
                   [&run](const std::string& folder) { return ExpandPathMacros(folder, run.InstallDir); }, place)
            .Message;
    } catch (const std::exception& error) {
        // As the extraction stores an exception raised while it handles an entry.
        return error.what();
    } catch (...) {
        return std::string(texts::kUnknownException);
    }
}
