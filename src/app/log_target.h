// Whether the file that /LOG= names may become the log. The elevated run trusts no file that a user
// without that right could have placed at the path: a link there, or a second name of another file,
// would make the log overwrite whatever the link leads to, and an existing file that is not one of
// our logs may be a program or a document that happens to stand under that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the program found at the log path, read through the handle it opened there without
// following a link (a file just created by that open is an empty file with one name).
struct TLogTargetFacts {
    bool ReparsePoint = false;
    std::uint32_t Links = 1;
    std::uint64_t Size = 0;
    std::string_view Head;  // its first bytes, up to LogHeadLength() of them
};

enum class TLogTargetVerdict {
    Take,    // empty it and write the log there
    Refuse,  // leave every byte as it is
};

// How many bytes of an existing file tell whether it is a log this program wrote: the byte-order
// mark, the date and time of the first line and the start of that line.
std::size_t LogHeadLength();

TLogTargetVerdict JudgeLogTarget(const TLogTargetFacts& facts);
