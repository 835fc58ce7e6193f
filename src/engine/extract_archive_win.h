#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/copy_stream.h"
#include "engine/extract_host.h"
#include "engine/messages.h"

// Writes every entry of the archive where its stored path names it. Raises nothing: the first
// failure is stored in messages.Error.
void ExtractArchive(const std::string& archivePath, TMessages& messages, IExtractHost& host);

// What the program leaves at its defaults and tests replace.
struct TExtractOptions {
    std::size_t BufferSize = kCopyBufferSize;
    // Milliseconds; GetTickCount64 when empty. Pending messages are processed inside an entry
    // whenever 100 of them have passed.
    std::function<std::uint64_t()> Clock;
    // Wraps every writer an entry makes, in this order: its temporary file; for a target written
    // over in place, the copy of the old bytes, the write over the target and, after a failure,
    // the putting back of the old bytes (a test models a full disk or a failing write with it).
    std::function<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> WrapSink;
};

void ExtractArchive(const std::string& archivePath, TMessages& messages, IExtractHost& host,
                    const TExtractOptions& options);
