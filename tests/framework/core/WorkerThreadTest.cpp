#include "framework/core/CriticalSection.h"
#include "framework/core/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace Sorvan {
namespace {

struct Gate {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0};
    std::atomic<int> finished{0};
    std::thread::id ranOn;

    void Open() {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        cv.notify_all();
    }
};

void GatedTask(void* arg) {
    Gate* gate = static_cast<Gate*>(arg);
    gate->ranOn = std::this_thread::get_id();
    gate->entered++;
    std::unique_lock<std::mutex> g(gate->lock);
    gate->cv.wait(g, [gate] { return gate->open; });
    gate->finished++;
}

void CountTask(void* arg) {
    ++*static_cast<int*>(arg);
}

TEST(WorkerThread, RunsTasksOnItsOwnThreadOneAtATime) {
    WorkerThread worker;
    Gate first;
    worker.DoTask(GatedTask, &first);
    while (first.entered == 0)
        std::this_thread::yield();
    EXPECT_NE(first.ranOn, std::this_thread::get_id());

    // The second hand-over must wait until the first task has returned.
    Gate second;
    std::atomic<bool> handedOver{false};
    std::thread client([&] {
        worker.DoTask(GatedTask, &second);
        handedOver = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(second.entered, 0);
    first.Open();
    client.join();
    EXPECT_EQ(first.finished, 1);
    second.Open();
    worker.WaitForTask();
    EXPECT_EQ(second.finished, 1);
}

TEST(WorkerThread, WaitForTaskSeesEveryEffectOfTheTask) {
    WorkerThread worker;
    int counter = 0;
    for (int i = 0; i < 500; ++i) {
        worker.DoTask(CountTask, &counter);
        worker.WaitForTask();
        ASSERT_EQ(counter, i + 1);
    }
    worker.WaitForTask(); // idle: returns at once
}

TEST(WorkerThread, DestructionWaitsForTheRunningTask) {
    Gate gate;
    std::thread opener;
    {
        WorkerThread worker;
        worker.DoTask(GatedTask, &gate);
        while (gate.entered == 0)
            std::this_thread::yield();
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            gate.Open();
        });
    }
    EXPECT_EQ(gate.finished, 1);
    opener.join();
}

// A thread tells its own holding from another's, through every depth of re-entry and after a release.
TEST(CriticalSection, KnowsWhetherTheCallingThreadHoldsIt) {
    CriticalSection cs;
    EXPECT_FALSE(cs.IsHeldByCallingThread());
    bool seenByOther = true;
    {
        ScopedLock outer(cs);
        {
            ScopedLock inner(cs);
            EXPECT_TRUE(cs.IsHeldByCallingThread());
        }
        EXPECT_TRUE(cs.IsHeldByCallingThread());
        std::thread other([&] { seenByOther = cs.IsHeldByCallingThread(); });
        other.join();
    }
    EXPECT_FALSE(seenByOther);
    EXPECT_FALSE(cs.IsHeldByCallingThread());
    bool heldThere = false;
    std::thread taker([&] {
        ASSERT_TRUE(cs.try_lock());
        heldThere = cs.IsHeldByCallingThread();
        cs.unlock();
    });
    taker.join();
    EXPECT_TRUE(heldThere);
    EXPECT_FALSE(cs.IsHeldByCallingThread());
}

TEST(CriticalSection, IsReentrantAndReleasedWhenAnExceptionLeavesTheScope) {
    CriticalSection cs;
    {
        ScopedLock outer(cs);
        ScopedLock inner(cs);
    }
    try {
        ScopedLock held(cs);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    std::atomic<bool> took{false};
    std::thread other([&] {
        if (cs.try_lock()) {
            took = true;
            cs.unlock();
        }
    });
    other.join();
    EXPECT_TRUE(took);
}

} // namespace
} // namespace Sorvan
