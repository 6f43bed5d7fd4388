/*
 * Drives a state machine whose transition table is a coroutine: the definition yields its current
 * state, asks for an event through the function it was given, and yields the next state. The tests
 * build a machine from a definition, send events, and compare the current state with what two
 * optional callbacks collected, one for changes and one for log lines. Two definitions are local
 * to the tests; the last test walks the game's own flow from its initial state.
 */
#include "game/StateMachine.h"

#include "game/Game.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace game {
namespace {

// A small flow: "a" -play-> "b" -stop-> "a"; anything else keeps the state. The event "break" ends the
// definition so that it yields no state.
StateSequence<std::string> Flow(std::function<std::string()> event) {
    std::string state = "a";
    for (;;) {
        // The yield comes before the event is read, so a fresh machine reports "a" with no event
        // sent.
        co_yield state;
        const std::string e = event();
        if (e == "break") {
            // An empty yield reports no state but leaves the coroutine alive; the next resume goes
            // back to the top and yields the unchanged state.
            co_yield std::nullopt;
            continue;
        }
        if (state == "a" && e == "play") {
            state = "b";
        } else if (state == "b" && e == "stop") {
            state = "a";
        }
    }
}

// Collects what the callbacks report. It is declared before the machine, whose lambdas refer to
// it, so that it outlives them.
struct Recorder {
    std::vector<std::tuple<std::string, std::string, std::string>> changes;
    std::vector<std::pair<bool, std::string>> lines;
};

TEST(StateMachineTest, FollowsTheTableAndNotifiesEveryStepIncludingSelfTransitions) {
    Recorder rec;
    StateMachine<std::string, std::string> sm(
        Flow,
        [&](const std::string& f, const std::string& t, const std::string& e) { rec.changes.emplace_back(f, t, e); },
        [&](bool error, const std::string& line) { rec.lines.emplace_back(error, line); });
    EXPECT_EQ(sm.CurrentState(), "a");
    EXPECT_TRUE(rec.changes.empty()) << "the initial state is not notified";

    struct Row {
        const char* event;
        const char* expected;
    };
    // The first "stop" and the second "play" match no transition and keep the state, yet each
    // still counts as a change: four events, four entries.
    const Row rows[] = {{"stop", "a"}, {"play", "b"}, {"play", "b"}, {"stop", "a"}};
    for (const Row& row : rows) {
        sm.SendEvent(row.event);
        EXPECT_EQ(sm.CurrentState(), row.expected) << row.event;
    }
    ASSERT_EQ(rec.changes.size(), 4u);
    EXPECT_EQ(rec.changes[0], std::make_tuple(std::string("a"), std::string("a"), std::string("stop")));
    EXPECT_EQ(rec.changes[1], std::make_tuple(std::string("a"), std::string("b"), std::string("play")));
    // Index 1 belongs to "play", the second event sent, so the start itself must not log a line.
    EXPECT_EQ(rec.lines[1].second, "[StateMachine] Event play received - transitioning from a to b");
    EXPECT_FALSE(rec.lines[1].first);
}

TEST(StateMachineTest, InvalidEventLogsAnErrorStepsAgainAndDoesNotNotify) {
    Recorder rec;
    StateMachine<std::string, std::string> sm(
        Flow,
        [&](const std::string& f, const std::string& t, const std::string& e) { rec.changes.emplace_back(f, t, e); },
        [&](bool error, const std::string& line) { rec.lines.emplace_back(error, line); });
    sm.SendEvent("play");
    sm.SendEvent("break");
    EXPECT_EQ(sm.CurrentState(), "b");
    ASSERT_EQ(rec.lines.size(), 2u);
    EXPECT_TRUE(rec.lines[1].first);
    EXPECT_EQ(rec.lines[1].second,
              "[StateMachine] Sending invalid event to state machine: current state b, event break");
    EXPECT_EQ(rec.changes.size(), 1u);
    // The extra step put the definition back at its regular yield: the machine goes on working.
    sm.SendEvent("stop");
    EXPECT_EQ(sm.CurrentState(), "a");
    EXPECT_EQ(rec.changes.size(), 2u);
}

TEST(StateMachineTest, DefinitionThatEndsYieldsNoStateFromThenOn) {
    // The coroutine finishes after its single yield, so no event can produce a state and the
    // machine holds on to 1.
    auto once = [](std::function<int()> event) -> StateSequence<int> { co_yield 1; };
    std::vector<std::string> errors;
    StateMachine<int, int> sm(once, nullptr, [&](bool error, const std::string& line) {
        if (error) {
            errors.push_back(line);
        }
    });
    EXPECT_EQ(sm.CurrentState(), 1);
    sm.SendEvent(7);
    sm.SendEvent(8);
    EXPECT_EQ(sm.CurrentState(), 1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "[StateMachine] Sending invalid event to state machine: current state 1, event 8");
}

TEST(StateMachineTest, TheGameFlowTable) {
    struct Row {
        std::vector<std::string> path; // events that lead to the state under test
        std::string event;
        std::string expected;
    };
    const Row rows[] = {
        {{}, "play", "game"},
        {{}, "lose", "frontend"},
        {{}, "home", "frontend"},
        {{"play"}, "lose", "loss"},
        {{"play"}, "win", "win"},
        {{"play"}, "home", "game"},
        {{"play"}, "play", "game"},
        {{"play", "lose"}, "home", "frontend"},
        {{"play", "lose"}, "continue", "game"},
        {{"play", "lose"}, "win", "loss"},
        {{"play", "win"}, "home", "frontend"},
        {{"play", "win"}, "lose", "win"},
        {{"play", "win"}, "continue", "win"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> changes;
        // Each row gets a fresh machine, because its path is counted from the initial state.
        StateMachine<std::string, std::string> sm(
            Game::FSM,
            [&](const std::string& f, const std::string& t, const std::string& e) { changes.push_back(f + ">" + t); });
        for (const std::string& e : row.path) {
            sm.SendEvent(e);
        }
        // Read once the path has run: after "play" and "lose" it is "loss", so "continue" must
        // then record "loss>game".
        const std::string from = sm.CurrentState();
        sm.SendEvent(row.event);
        EXPECT_EQ(sm.CurrentState(), row.expected) << from << " + " << row.event;
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // was recorded.
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), from + ">" + row.expected) << "every event notifies, self-transitions too";
    }
}

} // namespace
} // namespace game
