#include "engine/in_place_writer_win.h"

#include <optional>

#include "engine/entry_copy_win.h"
#include "engine/file_stream_win.h"
#include "engine/held_folders_win.h"
#include "engine/own_access_list_win.h"
#include "global/handles_win.h"

namespace {

bool SeekTo(HANDLE file, std::int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool TInPlaceWriter::Write(TTempFile& temp, const std::string& folder, const std::string& name,
                           const std::wstring& target, std::int64_t length) {
    UniqueHandle file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER oldSize;
    if (!file || !GetFileSizeEx(file.Get(), &oldSize)) return false;
    // A second name of another file (a hard link), or a link, planted since the check: written
    // through, it would change that other file. It cannot be written; the turn asks about it.
    if (!WrittenOnlyThroughItsName(file.Get(), target)) return false;
    // A target whose access list cannot be read gets no copy that might be readable by more people.
    TOwnAccessList own(file.Get());
    if (!own.Attributes()) return false;
    std::optional<TTempFile> copy = TTempFile::CreateIn(folder, name, random_, own.Attributes());
    if (!copy || !CopyFileContents(file.Get(), copy->Handle(), oldSize.QuadPart, keepAlive_) ||
        !FlushFileBuffers(copy->Handle()))
        return false;  // the target is untouched; the copy removes itself
    bool written = false;
    try {
        written = CopyFileContents(temp.Handle(), file.Get(), length, keepAlive_) &&
                  SetEndOfFile(file.Get()) != 0;
    } catch (...) {
        PutBack(*copy, file.Get(), oldSize.QuadPart);
        throw;
    }
    if (!written) PutBack(*copy, file.Get(), oldSize.QuadPart);
    return written;
}

// The old bytes and length back from the copy, which is removed then. Should that fail too, the
// copy stays where it is, the one place that still holds them.
void TInPlaceWriter::PutBack(TTempFile& copy, HANDLE file, std::int64_t oldSize) {
    if (CopyFileContents(copy.Handle(), file, oldSize, TCopyPacing{}) && SetEndOfFile(file)) return;
    copy.Keep();
}

// The first `length` bytes of `from` over the start of `to`, leaving `to` positioned after them.
bool TInPlaceWriter::CopyFileContents(HANDLE from, HANDLE to, std::int64_t length, const TCopyPacing& pacing) {
    TFileByteSource source(from);
    const auto sink = MakeEntrySink(to);
    return source.Seek(0) && SeekTo(to, 0) && CopyStream(source, *sink, length, buffer_.Get(), pacing) == TCopyResult::Done;
}
