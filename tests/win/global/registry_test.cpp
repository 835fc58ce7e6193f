/*
 * Pins down how registry keys are opened and how subkey names and text values are read. TestKey
 * gives a test its own key below the redirected HKCU; OpenRegistryKey then opens that key by path,
 * and ReadSubkeyNames or ReadRegistryText reads from the handle. RegistryText adds a guard that
 * writes one value in chosen types and sizes. Its later tests alter that value through the
 * BetweenSizeAndRead hook, in the gap between asking for its size and fetching its data.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "global/registry_win.h"
#include "global/test_hooks_win.h"
#include "global/wide_win.h"
#include "message_of.h"
#include "support/hook_reset.h"
#include "support/registry_override.h"
#include "support/registry_value_guard.h"
#include "support/throwaway_machine.h"

namespace {

// A key of the test's own under HKCU (32-bit view), removed with everything below it at the end;
// HKCU is this process's scratch key, so other tests and the machine never see it.
class TestKey {
public:
    // RegCreateKeyExW also makes the missing keys on the way. If it fails the destructor does not
    // run, but scratch_ is still destroyed.
    explicit TestKey(const std::string& name) : path_("Software\\RoutinesTest\\" + name) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, nullptr, 0,
                            KEY_READ | KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create " + path_);
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    // Deletes the whole RoutinesTest tree, not just path_, so that no empty parent stays behind.
    // The parent is opened in the same 32-bit view the key was made in.
    ~TestKey() {
        RegCloseKey(key_);
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(parent, L"RoutinesTest");
            RegCloseKey(parent);
        }
    }
    const std::string& Path() const noexcept { return path_; }
    // ASSERT_EQ leaves only this function, so a failure is recorded while the calling test goes
    // on.
    void AddSubkey(const std::string& name) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, Widen(name).c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                                  &sub, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }

private:
    // Comes first: HKCU is redirected before the constructor's body creates the key, and stays so
    // until the destructor's body has deleted it.
    RegistryOverride scratch_;
    std::string path_;
    HKEY key_ = nullptr;
};

// Turns text into a value's exact data. Room beyond the characters is filled with zeros, which
// serve as terminating NULs; a smaller byteCount cuts, even through a character: seven characters
// are 14 bytes, so 13 keep six and half of the seventh.
std::vector<BYTE> Bytes(std::wstring_view characters, std::size_t byteCount) {
    std::vector<BYTE> bytes(byteCount, 0);
    std::memcpy(bytes.data(), characters.data(), std::min(byteCount, characters.size() * sizeof(wchar_t)));
    return bytes;
}

TEST(Registry, OpensAKeyAddressedFromTheRootReadOnly) {
    TestKey test("Open");
    RegKey key;
    ASSERT_TRUE(OpenRegistryKey(HKEY_CURRENT_USER, "\\" + test.Path(), key));
    EXPECT_TRUE(key);
    // Read-only: writing through it is refused.
    const DWORD value = 1;
    EXPECT_NE(RegSetValueExW(key.Get(), L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);

    RegKey plain;
    EXPECT_TRUE(OpenRegistryKey(HKEY_CURRENT_USER, test.Path(), plain));
}

TEST(Registry, MissingKeyIsNotOpenedNorCreated) {
    TestKey test("Missing");
    RegKey key;
    EXPECT_FALSE(OpenRegistryKey(HKEY_CURRENT_USER, "\\" + test.Path() + "\\Absent", key));
    EXPECT_FALSE(key);
    // A second failure shows that the first attempt did not create the key.
    RegKey again;
    EXPECT_FALSE(OpenRegistryKey(HKEY_CURRENT_USER, test.Path() + "\\Absent", again));
}

TEST(Registry, ReadsTheViewOf32BitPrograms) {
    // The views are those of the machine's own key: a scratch key has no 32-bit view of its own.
    SKIP_UNLESS_THROWAWAY_MACHINE();
    // Written only into the 32-bit view of the machine's software key.
    RegistryValueGuard value(HKEY_LOCAL_MACHINE, "SOFTWARE\\RoutinesViewTest", "Where");
    value.SetText("32-bit view");
    RegKey key;
    ASSERT_TRUE(OpenRegistryKey(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\RoutinesViewTest", key));
    EXPECT_EQ(ReadRegistryText(key.Get(), "Where"), "32-bit view");
    HKEY native = nullptr;
    // The path must be missing in the 64-bit view, or the read above would not tell which view was
    // opened.
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RoutinesViewTest", 0, KEY_READ | KEY_WOW64_64KEY,
                            &native),
              ERROR_SUCCESS);
    if (native) RegCloseKey(native);
}

TEST(Registry, SubkeyNamesInEnumerationOrder) {
    TestKey test("Names");
    const std::vector<std::string> created = {"VelmoraMap_is1", "Zeta", "alpha", "VelmoraMap 2.0",
                                              "Программа", std::string(200, 'L')};
    for (const auto& name : created) test.AddSubkey(name);

    RegKey key;
    ASSERT_TRUE(OpenRegistryKey(HKEY_CURRENT_USER, test.Path(), key));
    const auto names = ReadSubkeyNames(key.Get());

    std::vector<std::string> enumerated;
    wchar_t buffer[256];
    for (DWORD index = 0;; ++index) {
        // In and out: the call takes the buffer's size and returns the name's length without the
        // NUL, so it is set anew for each key.
        DWORD length = 256;
        if (RegEnumKeyExW(key.Get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        enumerated.push_back(Narrow(std::wstring_view(buffer, length)));
    }
    EXPECT_EQ(names, enumerated);
    // The registry need not enumerate in order of creation, so the created names are compared only
    // after sorting copies of both lists.
    auto sortedNames = names;
    auto sortedCreated = created;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(sortedCreated.begin(), sortedCreated.end());
    EXPECT_EQ(sortedNames, sortedCreated);
}

TEST(Registry, KeyWithoutSubkeysOrUnqueryableGivesNoNames) {
    TestKey test("Empty");
    RegKey key;
    ASSERT_TRUE(OpenRegistryKey(HKEY_CURRENT_USER, test.Path(), key));
    EXPECT_TRUE(ReadSubkeyNames(key.Get()).empty());
    EXPECT_TRUE(ReadSubkeyNames(nullptr).empty());
}

class RegistryText : public testing::Test {
protected:
    // Order matters: value takes its path from test, and is destroyed before test deletes the key.
    TestKey test{"Text"};
    RegistryValueGuard value{HKEY_CURRENT_USER, test.Path(), "InstallLocation"};

    // Opens the key anew for every call. A failed open throws, since an empty text is a result the
    // tests expect.
    std::string Read() {
        RegKey key;
        if (!OpenRegistryKey(HKEY_CURRENT_USER, test.Path(), key)) throw std::runtime_error("key not opened");
        return ReadRegistryText(key.Get(), "InstallLocation");
    }
};

TEST_F(RegistryText, StringValuesAsStored) {
    struct Case {
        const char* what;
        std::vector<BYTE> data;
        DWORD type;
        std::string expected;
    };
    // Zero bytes give an empty text even for REG_DWORD or REG_BINARY; these types are refused only
    // once there is data, as OtherTypesRaise shows.
    const Case cases[] = {
        {"plain", Bytes(L"C:\\Program Files\\Korlund\\VelmoraMap\0", 72), REG_SZ,
         "C:\\Program Files\\Korlund\\VelmoraMap"},
        {"trailing backslash kept", Bytes(L"D:\\Apps\\VelmoraMap\\\0", 40), REG_SZ, "D:\\Apps\\VelmoraMap\\"},
        {"expandable, not expanded", Bytes(L"%ProgramFiles%\\Korlund\0", 48), REG_EXPAND_SZ,
         "%ProgramFiles%\\Korlund"},
        {"cut at the first NUL", Bytes(L"C:\\Korlund\0tail\0", 34), REG_SZ, "C:\\Korlund"},
        {"Cyrillic", Bytes(L"C:\\Программы\0", 28), REG_SZ, "C:\\Программы"},
        {"without terminating NUL", Bytes(L"C:\\abc", 12), REG_SZ, "C:\\abc"},
        {"odd size drops the half character", Bytes(L"C:\\abcd", 13), REG_SZ, "C:\\abc"},
        {"one byte", Bytes(L"A", 1), REG_SZ, ""},
        {"empty string", Bytes(L"\0", 2), REG_SZ, ""},
        {"no data at all", {}, REG_SZ, ""},
        {"number without data", {}, REG_DWORD, ""},
        {"raw bytes without data", {}, REG_BINARY, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        value.SetBytes(c.data, c.type);
        EXPECT_EQ(Read(), c.expected);
    }
}

TEST_F(RegistryText, MissingValueIsEmpty) {
    value.Delete();
    EXPECT_EQ(Read(), "");
}

TEST_F(RegistryText, OtherTypesRaise) {
    for (const DWORD type : {REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_QWORD, REG_NONE}) {
        SCOPED_TRACE(type);
        value.SetBytes(Bytes(L"C:\\x\0\0", 12), type);
        EXPECT_EQ(MessageOf([&] { Read(); }), "Invalid data type for 'InstallLocation'");
    }
}

TEST_F(RegistryText, ValueThatGrowsBeforeTheReadRaises) {
    value.SetText("C:\\short");
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    // The old text takes 18 bytes with its NUL and the new one 72, so the data no longer fits the
    // size just asked for.
    test_hooks::BetweenSizeAndRead = [&] { value.SetText("C:\\a much longer folder than before"); };
    EXPECT_EQ(MessageOf([&] { Read(); }), "Failed to get data for 'InstallLocation'");
}

TEST_F(RegistryText, ValueThatVanishesBeforeTheReadRaises) {
    value.SetText("C:\\short");
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    test_hooks::BetweenSizeAndRead = [&] { value.Delete(); };
    EXPECT_EQ(MessageOf([&] { Read(); }), "Failed to get data for 'InstallLocation'");
}

TEST_F(RegistryText, ValueThatChangesTypeBeforeTheReadIsJudgedByWhatIsRead) {
    value.SetText("C:\\long enough");
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    // A number needs 4 bytes and fits where the 30 of the old text were expected, so the type that
    // comes with the data decides.
    test_hooks::BetweenSizeAndRead = [&] { value.SetDword(7); };
    EXPECT_EQ(MessageOf([&] { Read(); }), "Invalid data type for 'InstallLocation'");

    value.SetText("C:\\long enough");
    // Shorter text, 14 bytes, fits too and comes back without remains of the old.
    test_hooks::BetweenSizeAndRead = [&] { value.SetText("C:\\new"); };
    EXPECT_EQ(Read(), "C:\\new");
}

}  // namespace
