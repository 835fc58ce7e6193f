// A file held open by another program (the hold_file helper), until released.
#pragma once

#include <string>

#include "global/handles_win.h"

class THeldFile {
public:
    enum class TSharing { None, ReadWrite };
    // Starts the holder and returns once it holds the file (fails the test otherwise).
    THeldFile(const std::string& path, TSharing sharing);
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;
    ~THeldFile();
    // Lets the holder close the file and waits for it to end.
    void Release();
    bool Holding() const { return static_cast<bool>(process_); }

private:
    UniqueHandle ready_;
    UniqueHandle release_;
    UniqueHandle process_;
};
