/*
 * Runs a state machine whose rules are written as a coroutine: the definition reads the latest
 * event through a getter and yields the state it leads to, or nullopt when the event does not fit.
 * StateMachine stores the event, resumes the coroutine by one step and turns the result into the
 * current state, a log line and a callback. The first step is taken in the constructor and
 * supplies the starting state, so a definition yields that before it looks at any event.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace game {

// One value of a state machine; a plain S converts into it.
template <typename S> class State {
public:
    State(S value) : Value(std::move(value)) {}
    S Value;
};

// The resumable definition of a state machine: every step yields the next state, or none.
// A definition that ends yields none from then on.
template <typename S> class StateSequence {
public:
    struct promise_type {
        std::optional<State<S>> current;

        StateSequence get_return_object() {
            return StateSequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Nothing of the definition runs until the first Step.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the frame alive, so Step can still ask done() and
        // Reset remains the one place that destroys it.
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(State<S> state) {
            current = std::move(state);
            return {};
        }
        std::suspend_always yield_value(const S& value) {
            current = State<S>(value);
            return {};
        }
        std::suspend_always yield_value(std::nullopt_t) {
            current.reset();
            return {};
        }
        void return_void() { current.reset(); }
        // An exception that escapes the definition ends the process; it never reaches the caller
        // of Step.
        void unhandled_exception() { std::terminate(); }
    };

    StateSequence() = default;
    explicit StateSequence(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    // The source is left with an empty handle, so exactly one sequence destroys the frame.
    StateSequence(StateSequence&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    StateSequence& operator=(StateSequence&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    StateSequence(const StateSequence&) = delete;
    StateSequence& operator=(const StateSequence&) = delete;
    ~StateSequence() { Reset(); }

    // Resumes the definition once; the state it yielded, or none.
    std::optional<State<S>> Step() {
        if (!_handle || _handle.done()) {
            return std::nullopt;
        }
        _handle.resume();
        // The definition ran off its end during this resume, so there is no new state to report.
        if (_handle.done()) {
            return std::nullopt;
        }
        return _handle.promise().current;
    }

private:
    void Reset() {
        if (_handle) {
            _handle.destroy();
            _handle = {};
        }
    }
    std::coroutine_handle<promise_type> _handle;
};

// A state machine driven by a resumable definition that reads the current event through a getter.
template <typename S, typename E> class StateMachine {
public:
    using EventGetter = std::function<E()>;
    using Definition = std::function<StateSequence<S>(EventGetter)>;
    using StateChanged = std::function<void(const S& from, const S& to, const E& event)>;
    using Logger = std::function<void(bool error, const std::string& line)>;

    // The starting state is neither logged nor reported to onStateChanged. If the first step
    // yields none, _current stays a value-initialised S.
    StateMachine(Definition definition, StateChanged onStateChanged, Logger log = {})
        : onStateChanged(std::move(onStateChanged)),
          _log(std::move(log)) {
        // The getter reads currentEvent afresh at each call, so the definition sees the newest
        // event after every resume. The definition callable itself dies when the constructor
        // returns, so a coroutine lambda must not rely on its captures later.
        fsm = definition([this]() { return currentEvent; });
        if (std::optional<State<S>> first = fsm.Step()) {
            _current = first->Value;
        }
    }
    // The getter held in the coroutine frame points at this object, so the machine has to stay at
    // one address.
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    void SendEvent(const E& e) {
        // Must be stored before the step, because the definition reads it while it is being
        // resumed.
        currentEvent = e;
        const S from = _current;
        std::optional<State<S>> next = fsm.Step();
        if (!next) {
            // After none, the definition is resumed once more and the result is dropped, so it
            // needs one extra yield to spend here before it waits for the next event. _current
            // keeps its value and no callback runs.
            fsm.Step();
            Log(true, "[StateMachine] Sending invalid event to state machine: current state " + Text(from) +
                          ", event " + Text(e));
            return;
        }
        _current = next->Value;
        Log(false, "[StateMachine] Event " + Text(e) + " received - transitioning from " + Text(from) + " to " +
                       Text(_current));
        // The definition is suspended again and _current is already new when the handler runs. The
        // second argument refers to _current itself, so a nested SendEvent changes it under the
        // handler, while the first is a copy. A step that yields the same state is reported too.
        if (onStateChanged) {
            onStateChanged(from, _current, e);
        }
    }

    const S& CurrentState() const { return _current; }

private:
    template <typename T> static std::string Text(const T& value) {
        if constexpr (std::is_convertible_v<T, std::string>) {
            return std::string(value);
        } else {
            // Covers enums and numbers: an enumerator with value 2 is logged as "2".
            return std::to_string(static_cast<long long>(value));
        }
    }
    void Log(bool error, const std::string& line) {
        if (_log) {
            _log(error, line);
        }
    }

    StateSequence<S> fsm;
    E currentEvent{};
    StateChanged onStateChanged;
    Logger _log;
    S _current{};
};

} // namespace game
