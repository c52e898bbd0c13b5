// The stand-in's locks and condition variables. On Windows they are the
// system's slim reader/writer lock and condition variable, which wait and
// wake within the process; the C++ library's own, over the MinGW runtime's
// POSIX threads, wait on kernel semaphores, and under Wine every such wait
// and wake is a round trip to the Wine server, several per frame. Elsewhere
// they are the standard ones. Both meet what std::unique_lock and
// std::lock_guard need, and the condition variable has the members of
// StateCondition that the stand-in uses.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace transport_sim {

#if defined(_WIN32)

class StateMutex {
 public:
  StateMutex() noexcept = default;
  StateMutex(const StateMutex&) = delete;
  StateMutex& operator=(const StateMutex&) = delete;

  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
  bool try_lock() noexcept { return TryAcquireSRWLockExclusive(&lock_) != 0; }
  SRWLOCK* native() noexcept { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class StateCondition {
 public:
  using Clock = std::chrono::steady_clock;

  StateCondition() noexcept = default;
  StateCondition(const StateCondition&) = delete;
  StateCondition& operator=(const StateCondition&) = delete;

  void notify_one() noexcept { WakeConditionVariable(&condition_); }
  void notify_all() noexcept { WakeAllConditionVariable(&condition_); }

  // As std::condition_variable's: may wake without a notification.
  void wait(std::unique_lock<StateMutex>& hold) noexcept {
    SleepConditionVariableSRW(&condition_, hold.mutex()->native(), INFINITE, 0);
  }
  template <class Predicate>
  void wait(std::unique_lock<StateMutex>& hold, Predicate done) {
    while (!done()) wait(hold);
  }

  // Sleeps once, at most until `deadline`; whether the deadline has passed.
  template <class Duration>
  std::cv_status wait_until(std::unique_lock<StateMutex>& hold,
                            const std::chrono::time_point<Clock, Duration>& deadline) noexcept {
    const auto now = Clock::now();
    if (now >= deadline) return std::cv_status::timeout;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    const DWORD wait = left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
    SleepConditionVariableSRW(&condition_, hold.mutex()->native(), wait, 0);
    return Clock::now() >= deadline ? std::cv_status::timeout : std::cv_status::no_timeout;
  }
  template <class Duration, class Predicate>
  bool wait_until(std::unique_lock<StateMutex>& hold, const std::chrono::time_point<Clock, Duration>& deadline,
                  Predicate done) {
    while (!done()) {
      if (wait_until(hold, deadline) == std::cv_status::timeout) return done();
    }
    return true;
  }
  template <class Rep, class Period, class Predicate>
  bool wait_for(std::unique_lock<StateMutex>& hold, const std::chrono::duration<Rep, Period>& time, Predicate done) {
    return wait_until(hold, Clock::now() + time, done);
  }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

#else

using StateMutex = std::mutex;
using StateCondition = std::condition_variable;

#endif

}  // namespace transport_sim
