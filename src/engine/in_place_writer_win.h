// Writing a complete temporary file over a target that can only be written in place: another
// program holds it open with write sharing, so it can be neither replaced nor renamed over. The
// target's old bytes are copied beside it first, under a temporary name of ours: a failure at any
// step puts them back, and a run killed in the middle leaves that copy for the user (and for the
// next run, which removes it once it has written the target). The copy gets the target's own access
// list, so that it is no easier to read than the target was.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/copy_stream.h"
#include "engine/temp_file_win.h"
#include "global/random_win.h"

class TInPlaceWriter {
public:
    // The copies go through `buffer` and keep the window responsive through `keepAlive`,
    // without moving the gauge.
    TInPlaceWriter(TLazyBuffer& buffer, TCopyPacing keepAlive, const TRandom& random)
        : buffer_(buffer), keepAlive_(std::move(keepAlive)), random_(random) {}

    // Writes the first `length` bytes of `temp` over `target` (in `folder`, named `name`) and cuts
    // it to that length; false, with the old bytes and length back, when that cannot be done.
    bool Write(TTempFile& temp, const std::string& folder, const std::string& name, const std::wstring& target,
               std::int64_t length);

private:
    void PutBack(TTempFile& copy, HANDLE file, std::int64_t oldSize);
    bool CopyFileContents(HANDLE from, HANDLE to, std::int64_t length, const TCopyPacing& pacing);

    TLazyBuffer& buffer_;
    TCopyPacing keepAlive_;
    const TRandom& random_;
};
