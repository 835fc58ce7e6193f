#include "engine/check_archive_win.h"

#include <exception>
#include <string>
#include <unordered_map>

#include "engine/archive_verdict.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/shell_folders_win.h"
#include "global/ui_texts.h"

std::string CheckBeforeFirstWrite(TArchiveView& view, const TRunContext& run, TRunTargets& targets, std::size_t archive) {
    try {
        ReadViewBlocks(view);
        // Targets are compared as Windows will find them: macros expanded, the path normalised.
        TRunPlace place{targets, archive, [](const std::string& path) { return ResolvedPath(path); }};
        // Each entry's place, found once here, is what the extraction compares its targets and
        // folders by.
        view.Places.clear();
        view.Places.reserve(view.Check.Table.Items.size());
        view.PlacedFor = run.InstallDir;
        place.Met = [&view](std::size_t entry, const std::string& folder, const std::string& resolvedFolder,
                            const std::string& resolvedTarget) {
            const std::string name = SplitFilePath(view.Check.Table.Items[entry].Name).Name;
            view.Places.push_back(PlaceOfEntry(folder, name, resolvedFolder, resolvedTarget));
        };
        // Each folder the table names is expanded once here: the whole check takes a moment.
        std::unordered_map<std::string, std::string> expanded;
        const auto expand = [&](const std::string& folder) -> const std::string& {
            auto found = expanded.find(folder);
            if (found == expanded.end()) found = expanded.emplace(folder, ExpandPathMacros(folder, run.InstallDir)).first;
            return found->second;
        };
        return JudgeArchiveEntries(view.Check, view.Path, expand, place).Message;
    } catch (const std::exception& error) {
        // As the extraction stores an exception raised while it handles an entry.
        return error.what();
    } catch (...) {
        return std::string(texts::kUnknownException);
    }
}
