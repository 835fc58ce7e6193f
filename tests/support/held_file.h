// A file held open by another program (the hold_file helper beside the test), until released.
#pragma once

#include <string>

#include "global/handles_win.h"

namespace driver {

class HeldFile {
public:
    // Read: others may read it, as a running program holds its own files.
    enum class TSharing { None, Read, ReadWrite };
    // Starts the holder and returns once it holds the file (fails the test otherwise).
    HeldFile(const std::string& path, TSharing sharing);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();
    // Lets the holder close the file and waits for it to end.
    void Release();
    bool Holding() const { return static_cast<bool>(process_); }

private:
    UniqueHandle ready_;
    UniqueHandle release_;
    UniqueHandle process_;
};

}  // namespace driver
