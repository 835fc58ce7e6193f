#include "engine/check_archive_win.h"

#include <exception>

#include "engine/archive_verdict.h"
#include "global/shell_folders_win.h"
#include "global/ui_texts.h"

std::string CheckArchiveWhole(TArchiveView& view, const TRunContext& run) {
    try {
        ReadArchiveCheck(view);
        return JudgeArchive(view.Check, view.Path, [&run](const std::string& folder) {
                   return ExpandPathMacros(folder, run.InstallDir);
               }).Message;
    } catch (const std::exception& error) {
        // As the extraction stores an exception raised while it handles an entry.
        return error.what();
    } catch (...) {
        return std::string(texts::kUnknownException);
    }
}
