// The functions of Windows' CNG (bcrypt.dll) the program calls, taken from the system folder's
// bcrypt.dll: it is not one of the system's known DLLs, so as a static import it would be looked for
// beside setup.exe first.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include "global/system_library_win.h"

class TCngApi {
public:
    // Throws EWinError when bcrypt.dll or one of its functions is missing.
    TCngApi();

private:
    TSystemLibrary library_;  // declared first: outlives the pointers below

public:
    const decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider;
    const decltype(&BCryptCloseAlgorithmProvider) CloseAlgorithmProvider;
    const decltype(&BCryptCreateHash) CreateHash;
    const decltype(&BCryptDestroyHash) DestroyHash;
    const decltype(&BCryptHashData) HashData;
    const decltype(&BCryptFinishHash) FinishHash;
    const decltype(&BCryptImportKeyPair) ImportKeyPair;
    const decltype(&BCryptDestroyKey) DestroyKey;
    const decltype(&BCryptVerifySignature) VerifySignature;
};
