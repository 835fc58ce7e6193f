// A registry watch reports every change to its key, from the moment it was armed, also when the
// key is missing at that moment or is deleted later; and it reports nothing while nothing changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "global/registry_watch_win.h"
#include "global/wide_win.h"
#include "support/registry_override.h"

namespace {

const std::string kTestRoot = "Software\\BrisquelTests\\RegistryWatch";

// A timeout of 0 only asks: the event must be set by the time the change has returned.
bool Signalled(const TRegistryWatch& watch) { return WaitForSingleObject(watch.Event(), 0) == WAIT_OBJECT_0; }

void CreateKey(const std::string& subkey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Widen(subkey).c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetValue(const std::string& subkey, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and counts the NUL: "A:\Fonts" is (8 + 1) * 2 = 18.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Widen(subkey).c_str(), name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// RegDeleteTreeW with no subkey name empties the key but leaves the key itself, which
// RegDeleteKeyExW then removes; that call refuses a key that still has subkeys, hence the order. A
// missing key is no error, so SetUp can call this when there is nothing to delete.
void DeleteTree(const std::string& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(subkey).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS)
        return;
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_CURRENT_USER, Widen(subkey).c_str(), KEY_WOW64_32KEY, 0);
}

class RegistryWatch : public testing::Test {
protected:
    // Runs before the test and again for each row of the table, so it begins by deleting what an
    // earlier row created or changed.
    void SetUp() override {
        DeleteTree(kTestRoot);
        CreateKey(kTestRoot + "\\Watched");
        SetValue(kTestRoot + "\\Watched", L"Fonts", L"A:\\Fonts");
        CreateKey(kTestRoot + "\\Other");
    }
    void TearDown() override { DeleteTree(kTestRoot); }

    // A member, so it is in force before SetUp and until after TearDown.
    RegistryOverride scratch_;  // HKCU is this process's own
};

TEST_F(RegistryWatch, ReportsEveryKindOfChangeAndNothingElse) {
    struct Case {
        const char* what;
        std::string watched;  // relative to the test root
        std::function<void()> change;
        bool reported;
    };
    const std::string watched = kTestRoot + "\\Watched";
    // For a missing key the creation of its parent alone already counts: Missing is reported
    // although Missing\Deeper is still absent.
    const Case cases[] = {
        {"nothing happens", "Watched", [] {}, false},
        {"another key changes", "Watched", [] { SetValue(kTestRoot + "\\Other", L"Fonts", L"B:\\"); }, false},
        {"a value changes", "Watched", [&] { SetValue(watched, L"Fonts", L"B:\\Fonts"); }, true},
        {"a value is created", "Watched", [&] { SetValue(watched, L"Common Fonts", L"C:\\"); }, true},
        {"a value is deleted", "Watched",
         [&] { ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, Widen(watched).c_str(), L"Fonts"), ERROR_SUCCESS); },
         true},
        {"the key is deleted", "Watched", [&] { DeleteTree(watched); }, true},
        {"a missing key is created", "Missing\\Deeper", [] { CreateKey(kTestRoot + "\\Missing\\Deeper"); }, true},
        {"a missing key's parent is created", "Missing\\Deeper", [] { CreateKey(kTestRoot + "\\Missing"); }, true},
        {"nothing happens to a missing key", "Missing\\Deeper", [] {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Armed after SetUp, whose own writes must not count, and new for each row, so that no
        // earlier signal carries over.
        TRegistryWatch watch;
        ASSERT_TRUE(watch.Arm(HKEY_CURRENT_USER, "\\" + kTestRoot + "\\" + c.watched));
        c.change();
        EXPECT_EQ(Signalled(watch), c.reported);
    }
}

TEST_F(RegistryWatch, NothingUnderTheRootCannotBeWatched) {
    TRegistryWatch watch;
    // Not even the first part of this path exists, whereas Missing\Deeper above has the test root
    // over it; Arm then fails and leaves the watch unarmed.
    EXPECT_FALSE(watch.Arm(HKEY_CURRENT_USER, "NoSuchKeyAtAll\\Below"));
    EXPECT_FALSE(watch.Armed());
}

}  // namespace
