// A lock and a condition for threads that hand work to each other: the system's slim
// reader/writer lock and condition variable, shaped so that std::unique_lock and std::lock_guard
// take them. std::mutex and std::condition_variable of the posix thread model wait on a semaphore
// and events, and every handover between threads becomes calls into the kernel on Windows and
// round trips through the Wine server under Wine; these wait in user mode on Windows and on a
// futex under Wine, and cost nothing while nobody waits.
#pragma once

#include <windows.h>

#include <chrono>
#include <mutex>

class TSlimLock {
public:
    TSlimLock() = default;
    TSlimLock(const TSlimLock&) = delete;
    TSlimLock& operator=(const TSlimLock&) = delete;

    void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
    bool try_lock() noexcept { return TryAcquireSRWLockExclusive(&lock_) != 0; }
    void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
    PSRWLOCK Native() noexcept { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// Like std::condition_variable, a wait may also end without a notify: waiters test their condition.
class TSlimCondition {
public:
    TSlimCondition() = default;
    TSlimCondition(const TSlimCondition&) = delete;
    TSlimCondition& operator=(const TSlimCondition&) = delete;

    void notify_one() noexcept { WakeConditionVariable(&condition_); }
    void notify_all() noexcept { WakeAllConditionVariable(&condition_); }

    void wait(std::unique_lock<TSlimLock>& lock) noexcept { SleepFor(lock, INFINITE); }
    template <typename Predicate>
    void wait(std::unique_lock<TSlimLock>& lock, Predicate done) {
        while (!done()) wait(lock);
    }
    // Ends when woken or once `timeout` has passed (rounded up to whole milliseconds).
    template <typename Rep, typename Period>
    void wait_for(std::unique_lock<TSlimLock>& lock, std::chrono::duration<Rep, Period> timeout) noexcept {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
        SleepFor(lock, ms <= 0 ? 0 : ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms));
    }
    void wait_until(std::unique_lock<TSlimLock>& lock, std::chrono::steady_clock::time_point end) noexcept {
        wait_for(lock, end - std::chrono::steady_clock::now());
    }

private:
    // The lock is held again when it returns, also after a timeout.
    void SleepFor(std::unique_lock<TSlimLock>& lock, DWORD ms) noexcept {
        SleepConditionVariableSRW(&condition_, lock.mutex()->Native(), ms, 0);
    }

    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};
