/*
 * Searches a single folder level and passes each match's bare name, without its folder, to the
 * callback.
 */
#include "engine/plain_files_win.h"

#include <windows.h>

#include "global/handles_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"

void ForEachPlainFile(const std::string& folder, const std::string& pattern,
                      const std::function<void(const std::string& name)>& each) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileExW(WidePath(folder + "\\" + pattern).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // No match and an unreadable folder end alike, without any call.
    if (search == INVALID_HANDLE_VALUE) return;
    FindHandle owner(search);
    do {
        // The attributes come with the search result, so no file is opened.
        if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            each(Narrow(data.cFileName));
    } while (FindNextFileW(search, &data));
}
