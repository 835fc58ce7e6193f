// A file's own access list as the descriptor of another file to be created: the copy of a
// target's old bytes gets it, so that it is no easier to read than the target was, whatever the
// folder would pass on to a new file.
#pragma once

#include <windows.h>

class TOwnAccessList {
public:
    // Reads the access list of the open `file` (opened with READ_CONTROL).
    explicit TOwnAccessList(HANDLE file);
    TOwnAccessList(const TOwnAccessList&) = delete;
    TOwnAccessList& operator=(const TOwnAccessList&) = delete;
    ~TOwnAccessList();
    // The attributes to create the other file with: the same access list, protected from
    // inheritance; nullptr when the file's access list could not be read.
    SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR read_ = nullptr;  // holds the access list the descriptor points to
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool valid_ = false;
};
