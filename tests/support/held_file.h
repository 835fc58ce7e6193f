// A file held open by another program (the hold_file helper beside the test), until released.
#pragma once

#include <string>

#include "global/handles_win.h"

namespace driver {

class HeldFile {
public:
    // Read: others may read it, as a running program holds its own files. Image: mapped as a
    // running program maps its exe and its DLLs (others may read it, open it for deleting and
    // rename it, but never write it or replace it): the file becomes a copy of wait_and_exit.exe,
    // started, when its name ends in ".exe", otherwise a copy of planted.dll, which the holder
    // loads with LoadLibrary.
    enum class TSharing { None, Read, ReadWrite, Image };
    // Starts the holder and returns once it holds the file (fails the test otherwise).
    HeldFile(const std::string& path, TSharing sharing);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();
    // Lets the holder close the file and waits for it to end.
    void Release();
    bool Holding() const { return static_cast<bool>(process_); }

private:
    void StartProgram(const std::string& path);

    bool started_ = false;  // the process is the file itself, ended when released
    UniqueHandle ready_;
    UniqueHandle release_;
    UniqueHandle process_;
};

// The ways a file of the installation is held while the installed program still runs: its data
// file held open without sharing, its exe mapped by its process, a DLL it loaded.
struct THolderCase {
    const char* Name;
    const char* File;  // the held file's name
    HeldFile::TSharing Sharing;
};
inline constexpr THolderCase kInUseHolders[] = {
    {"HeldWithoutSharing", "locked.txt", HeldFile::TSharing::None},
    {"RunningProgram", "velmoramap.exe", HeldFile::TSharing::Image},
    {"LoadedLibrary", "velmoracore.dll", HeldFile::TSharing::Image},
};

}  // namespace driver
