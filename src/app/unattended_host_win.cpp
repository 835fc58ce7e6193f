/*
 * Stands in for a person at the engine's questions: it picks each answer from the buttons offered
 * and the tries already spent.
 */
#include "app/unattended_host_win.h"

#include <windows.h>

#include "app/setup_log_win.h"
#include "app/test_hooks_win.h"
#include "global/dialog_buttons.h"

namespace test_hooks {
std::function<void(DWORD)> UnattendedRetryWait;
}

int TUnattendedHost::AskUser(const std::string& text, unsigned buttons) {
    if (text != question_) {
        question_ = text;
        retries_ = 0;
        if (log_) log_->Question(text);
    }
    int answer = mrCancel;
    // Thirty calls with one text get mrRetry; the thirty-first gets mrAbort if offered, else
    // mrCancel.
    if ((buttons & mbRetry) && retries_ < kRetries) {
        ++retries_;
        if (test_hooks::UnattendedRetryWait) {
            test_hooks::UnattendedRetryWait(kRetryWaitMs);
        } else {
            Sleep(kRetryWaitMs);
        }
        answer = mrRetry;
    } else if (buttons & mbAbort) {
        answer = mrAbort;
    }
    if (log_) log_->UnattendedAnswer(answer);
    return answer;
}
