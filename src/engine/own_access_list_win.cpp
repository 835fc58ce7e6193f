/*
 * Builds a descriptor around the access list read from one file, for creating another with it; any
 * step that fails leaves valid_ false, and so Attributes() returns nullptr.
 */
#include "engine/own_access_list_win.h"

#include <aclapi.h>

TOwnAccessList::TOwnAccessList(HANDLE file) {
    PACL dacl = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &read_) !=
        ERROR_SUCCESS)
        return;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, dacl != nullptr, dacl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    valid_ = true;
}

// LocalFree accepts the null that a failed read leaves.
TOwnAccessList::~TOwnAccessList() { LocalFree(read_); }
