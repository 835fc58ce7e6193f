// The host of the unattended run answers the engine's question about a target that cannot be
// written: Retry a second later, thirty times, then Abort ("Отказ"); it shows nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "app/test_hooks_win.h"
#include "app/unattended_host_win.h"
#include "global/dialog_buttons.h"
#include "support/hook_reset.h"

namespace {

constexpr unsigned kWriteQuestion = mbAbort | mbRetry | mbIgnore;

class UnattendedHostTest : public testing::Test {
protected:
    // The hook notes the length of each wait, so the tests can check the waits themselves. It
    // captures `this` and must not be called once the fixture is gone.
    UnattendedHostTest() { test_hooks::UnattendedRetryWait = [this](DWORD ms) { waits.push_back(ms); }; }
    HookReset<void(DWORD)> reset{test_hooks::UnattendedRetryWait};
    std::vector<DWORD> waits;
    TUnattendedHost host{"C:\\Korlund", nullptr};
};

TEST_F(UnattendedHostTest, RetriesEverySecondForThirtySecondsThenAborts) {
    for (int i = 0; i < 30; ++i) ASSERT_EQ(host.AskUser("Ошибка записи файла: \"a\".", kWriteQuestion), mrRetry) << i;
    EXPECT_EQ(host.AskUser("Ошибка записи файла: \"a\".", kWriteQuestion), mrAbort);
    // Thirty entries for thirty-one questions: the last one is answered with Abort and no further
    // wait.
    EXPECT_EQ(waits, std::vector<DWORD>(30, 1000));
}

TEST_F(UnattendedHostTest, AnotherTargetHasItsOwnThirtyTries) {
    // These twenty tries must not count against "b". With one shared count of thirty, "b" would be
    // aborted after ten retries and the loop below would fail.
    for (int i = 0; i < 20; ++i) host.AskUser("Ошибка записи файла: \"a\".", kWriteQuestion);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(host.AskUser("Ошибка записи файла: \"b\".", kWriteQuestion), mrRetry) << i;
    EXPECT_EQ(host.AskUser("Ошибка записи файла: \"b\".", kWriteQuestion), mrAbort);
}

TEST_F(UnattendedHostTest, AQuestionWithoutRetryIsAnsweredAtOnce) {
    // Without a Retry button there is nothing to wait for: Cancel answers the first question,
    // Abort the second, and `waits` stays empty.
    EXPECT_EQ(host.AskUser("?", mbOK | mbCancel), mrCancel);
    EXPECT_EQ(host.AskUser("?", mbAbort | mbIgnore), mrAbort);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(host.InstallPathText(), "C:\\Korlund");
    EXPECT_FALSE(host.Aborted());
    EXPECT_FALSE(host.Paused());
}

}  // namespace
