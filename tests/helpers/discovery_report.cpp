// Runs install-location discovery where this copy lies and writes what it found to the file named
// by its one argument, one field per line, UTF-8: SourceDir, InstallPath, Error.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/discovery_win.h"
#include "global/handles_win.h"
#include "global/wide_win.h"

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count != 2) return 2;
    const std::wstring output = arguments[1];
    LocalFree(arguments);
    try {
        const TDiscovery found = DiscoverInstallation();
        const std::string report = found.SourceDir + "\n" + found.InstallPath + "\n" + found.Error + "\n";
        UniqueHandle file(CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !WriteFile(file.Get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr)) return 3;
        return 0;
    } catch (...) {
        return 4;
    }
}
