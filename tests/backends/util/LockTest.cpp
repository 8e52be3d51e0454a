/*
 * Checks the mutexes and the condition variable by what a second thread can see of them. The
 * recursive lock is probed with `try_lock` from a short-lived thread, and the condition is tried
 * once with a waiter that is woken and once with a wait that runs out.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/util/YqMutex.h"
#include "support/Wait.h"

namespace kro::test {
namespace {

/// Whether another thread could take the lock now.
template <typename Mutex>
bool FreeForOthers(Mutex& mutex) {
    bool bTaken = false;
    // The attempt needs a thread of its own, as a recursive lock would let its holder in again.
    // The join comes before the result is read, and a lock that was taken is given back.
    std::thread([&] {
        bTaken = mutex.try_lock();
        if (bTaken) {
            mutex.unlock();
        }
    }).join();
    return bTaken;
}

TEST(Locks, ARecursiveLockIsFreeForOthersOnceEachOfItsHoldersLocksHasItsUnlock) {
    CYqMutexThreadRecursive mutex;
    mutex.lock();
    ASSERT_TRUE(mutex.try_lock());
    mutex.lock();
    EXPECT_FALSE(FreeForOthers(mutex));
    mutex.unlock();
    mutex.unlock();
    // Three locks were taken, `try_lock` included, so after two unlocks one still keeps others
    // out.
    EXPECT_FALSE(FreeForOthers(mutex));
    mutex.unlock();
    EXPECT_TRUE(FreeForOthers(mutex));
    // The holder before is no holder now.
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_FALSE(FreeForOthers(mutex));
    mutex.unlock();
}

TEST(Locks, AConditionWakesItsWaiterAndAWaitEndsAtItsLimit) {
    CYqMutexThread mutex;
    CYqConditionVariable condition;
    bool bWaiting = false;
    bool bSet = false;
    bool bWoken = false;
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        bWaiting = true;
        // Returns what the condition says at the end, so false would mean that the limit passed
        // with `bSet` still unset. `bWoken` is read only after the join and needs no lock.
        bWoken = condition.wait_for(lock, kWaitLimit, [&] { return bSet; });
    });
    // The waiter holds the lock from then until it waits.
    EXPECT_TRUE(WaitFor([&] {
        const std::lock_guard lock(mutex);
        return bWaiting;
    }));
    {
        const std::lock_guard lock(mutex);
        bSet = true;
        condition.notify_all();
    }
    waiter.join();
    EXPECT_TRUE(bWoken);

    constexpr auto kLimit = std::chrono::milliseconds(20);
    std::unique_lock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.wait_for(lock, kLimit, [] { return false; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kLimit);
    EXPECT_FALSE(FreeForOthers(mutex)) << "the caller holds the lock again";
}

}  // namespace
}  // namespace kro::test
