/*
 * Checks how an event keeps, calls and drops its subscriptions, whether these are object and
 * method pairs, free functions, or lambdas found by token or key. Handlers write encoded numbers
 * into a shared vector, so a single comparison shows who ran, how often and in what order. Removal
 * is checked by its return value and by what the next Invoke still reaches. The last two tests
 * change the subscriptions during an Invoke, first from inside a handler and then from other
 * threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

using engine::Event;

namespace {

// The pushed number names its sender: id 2 with value 1 gives 201 through OnValue and 2001 through
// OnValueAgain. The vector is borrowed and must outlive the calls.
struct Listener {
    std::vector<int>* calls = nullptr;
    int id = 0;
    void OnValue(int v) { calls->push_back(id * 100 + v); }
    void OnValueAgain(int v) { calls->push_back(id * 1000 + v); }
};

// A free function has no object to carry the vector, so a test must set this pointer before
// FreeHandler can run.
std::vector<int>* gFreeCalls = nullptr;
void FreeHandler(int v) { gFreeCalls->push_back(-v); }

} // namespace

TEST(Event, SubscribingTwiceCallsTwiceAndRemoveTakesOne) {
    std::vector<int> calls;
    Listener a{&calls, 1};
    Event<int> e;
    e.Add(&a, &Listener::OnValue);
    e.Add(&a, &Listener::OnValue);
    e.Invoke(5);
    EXPECT_EQ(calls, (std::vector<int>{105, 105}));

    calls.clear();
    EXPECT_TRUE(e.Remove(&a, &Listener::OnValue));
    e.Invoke(6);
    EXPECT_EQ(calls, (std::vector<int>{106}));
    EXPECT_TRUE(e.Remove(&a, &Listener::OnValue));
    EXPECT_FALSE(e.Remove(&a, &Listener::OnValue));
    EXPECT_TRUE(e.Empty());
}

TEST(Event, RemoveMatchesObjectAndMethodAndTakesTheLatest) {
    std::vector<int> calls;
    Listener a{&calls, 1};
    Listener b{&calls, 2};
    gFreeCalls = &calls;
    Event<int> e;
    e.Add(&a, &Listener::OnValue);      // 1
    e.Add(&b, &Listener::OnValue);      // 2
    e.Add(&a, &Listener::OnValueAgain); // 3
    e.Add(&FreeHandler);                // 4
    e.Add(&a, &Listener::OnValue);      // 5
    e.Add(&b, &Listener::OnValue);      // 6

    // Same method, other object: only b's latest goes.
    EXPECT_TRUE(e.Remove(&b, &Listener::OnValue));
    // Other method, same object: only that one.
    EXPECT_TRUE(e.Remove(&a, &Listener::OnValueAgain));
    e -= &FreeHandler;
    // Subscriptions 1, 2 and 5 are left, hence 101, 201, 101. Had b's earlier one gone instead of
    // its latest, the order would be 101, 101, 201.
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{101, 201, 101}));
}

TEST(Event, InheritedHandlersMatchThroughTheDerivedObject) {
    struct Derived : Listener {
        void Own(int v) { calls->push_back(-v); }
    };
    std::vector<int> calls;
    Derived d;
    d.calls = &calls;
    d.id = 3;
    Event<int> e;
    e.Add(&d, &Listener::OnValue);
    e.Add(&d, &Derived::Own);
    e.Invoke(1);
    // The handler was added as a base-class method on a derived object, and the same pair must
    // find it again. Own stays, so the second call adds only -2.
    EXPECT_TRUE(e.Remove(&d, &Listener::OnValue));
    e.Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{301, -1, -2}));
}

TEST(Event, TokensAndKeysIdentifyLambdas) {
    std::vector<int> calls;
    Event<int> e;
    int owner = 0;
    const auto t1 = e.Add([&calls](int v) { calls.push_back(v); });
    e.Add(&owner, [&calls](int v) { calls.push_back(v * 10); });
    e.Add(&owner, [&calls](int v) { calls.push_back(v * 20); });
    // A lambda without a key cannot be removed by a key, and a key takes the latest.
    EXPECT_TRUE(e.Remove(&owner));
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 10}));
    EXPECT_TRUE(e.Remove(t1));
    EXPECT_FALSE(e.Remove(t1));
    calls.clear();
    e.Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{20}));
}

TEST(Event, ChangesDuringInvokeApplyFromTheNextCall) {
    Event<> e;
    int calls = 0;
    // Declared before the lambda because the handler captures it by reference and reads it during
    // Invoke, after Add has returned the token.
    Event<>::Token self = 0;
    self = e.Add([&] {
        ++calls;
        e.Remove(self);
        e.Add([&] { ++calls; });
    });
    e.Invoke();
    EXPECT_EQ(calls, 1);
    // The first call ran only the original handler, which replaced itself. This one runs only the
    // replacement, so the count goes from 1 to 2.
    e.Invoke();
    EXPECT_EQ(calls, 2);
}

// Several threads subscribe and remove while others invoke; nothing is lost or doubled.
TEST(Event, ConcurrentSubscribeAndRemove) {
    Event<int> e;
    std::atomic<long> hits{0};
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<bool> stop{false};
    std::vector<Listener> listeners(kThreads);
    // Sized once up front, so the pointers handed to the listeners stay valid while the threads
    // run.
    std::vector<std::vector<int>> sinks(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        listeners[t].calls = &sinks[t]; // written by the invoking thread only
        listeners[t].id = t;
    }
    std::thread invoker([&] {
        while (!stop.load()) {
            e.Invoke(1);
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const auto token = e.Add([&hits](int v) { hits.fetch_add(v); });
                e.Add(&listeners[t], &Listener::OnValue);
                e.Remove(token);
                e.Remove(&listeners[t], &Listener::OnValue);
            }
            // Leave exactly one subscription per thread behind.
            e.Add([&hits](int v) { hits.fetch_add(v); });
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    // Stopped only after the workers are joined, so invoking overlaps their changes. The invoker
    // must be joined before hits is reset, or a late call could add to the final count.
    stop.store(true);
    invoker.join();
    EXPECT_EQ(e.Count(), static_cast<size_t>(kThreads));
    hits.store(0);
    e.Invoke(1);
    EXPECT_EQ(hits.load(), kThreads);
}
