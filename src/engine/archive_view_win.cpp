#include "engine/archive_view_win.h"

#include <windows.h>

#include "engine/file_stream_win.h"
#include "global/error_mode_win.h"
#include "global/win_error_win.h"

TArchiveView OpenArchiveView(const std::string& path) {
    TArchiveView view;
    view.Path = path;
    DWORD error = ERROR_SUCCESS;
    {
        const QuietErrorMode quiet;
        view.Handle = OpenArchiveFile(path);
        if (!view.Handle) error = GetLastError();
    }
    if (!view.Handle) {
        view.State = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TArchiveView::TState::Absent
                                                                                     : TArchiveView::TState::Unreadable;
        return view;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(view.Handle.Get(), &size)) {
        view.State = TArchiveView::TState::Unreadable;
        return view;
    }
    view.State = TArchiveView::TState::Open;
    view.Size = size.QuadPart;
    return view;
}

TArchiveView CarriedArchiveView(const std::string& path, HANDLE bundle, std::int64_t begin, std::int64_t size) {
    TArchiveView view;
    view.Path = path;
    view.State = TArchiveView::TState::Open;
    view.Carrier = bundle;
    view.Begin = begin;
    view.Size = size;
    return view;
}

void ReadViewBlocks(TArchiveView& view) {
    // Unbuffered: the check seeks before each 4-byte read, and a buffer would be refilled for
    // every one of them. The table itself is read ahead by its own reader.
    TFileByteSource source(BytesOf(view), 0);
    // The table is read from the start whatever read the handle before (the seal check reads at
    // positions, and a positional read moves the file pointer).
    if (!source.Seek(0)) RaiseLastError("SetFilePointerEx");
    view.Check = ReadTableAndBlocks(source);
}
