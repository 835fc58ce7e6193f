#include "global/registry_win.h"

#include <stdexcept>

#include "global/test_hooks_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"

namespace test_hooks {
std::function<void()> BetweenSizeAndRead;
}

bool OpenRegistryKey(HKEY root, const std::string& subkey, RegKey& key) {
    // A path "from the root" starts with a backslash, which RegOpenKeyExW refuses.
    const std::string_view path = subkey.rfind('\\', 0) == 0 ? std::string_view(subkey).substr(1) : subkey;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, Widen(path).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return false;
    if (key) RegCloseKey(key.Get());
    *key.Receive() = opened;
    return true;
}

std::vector<std::string> ReadSubkeyNames(HKEY key) {
    std::vector<std::string> names;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::wstring buffer(longest + 1, L'\0');
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        const LONG status = RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) {
            // A longer name arrived after the query: read the same index again with more room.
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        names.push_back(Narrow(std::wstring_view(buffer.data(), length)));
        ++index;
    }
    return names;
}

std::string ReadRegistryText(HKEY key, const std::string& valueName) {
    const std::wstring name = Widen(valueName);
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return {};
    if (test_hooks::BetweenSizeAndRead) test_hooks::BetweenSizeAndRead();

    // Room for every byte, an odd last one included; the text is cut from the whole characters the
    // read reports, never from beyond them, so data without a NUL is safe too.
    std::wstring buffer((size + 1) / sizeof(wchar_t), L'\0');
    DWORD type = REG_NONE;
    DWORD read = size;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read) !=
        ERROR_SUCCESS)
        throw std::runtime_error(texts::FailedToGetData(valueName));
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw std::runtime_error(texts::InvalidDataType(valueName));
    const std::wstring_view data(buffer.data(), read / sizeof(wchar_t));
    return Narrow(data.substr(0, data.find(L'\0')));
}
