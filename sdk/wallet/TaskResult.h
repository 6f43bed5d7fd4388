#pragma once
// The outcome of an SDK operation that runs as a stepped routine: the routine fills it, the routine that awaited
// it reads it once the awaited routine has ended. Frame loop only.
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace VeyraSDK::Scripts {

template <class T> class TaskResult {
public:
    void SetResult(T value) { _value = std::move(value); }
    void SetException(std::exception_ptr error) { _error = std::move(error); }
    bool IsCompleted() const { return _value.has_value() || _error != nullptr; }
    bool IsFaulted() const { return _error != nullptr; }

    // The value, or the exception that ended the operation thrown again.
    const T& Result() const {
        if (_error) std::rethrow_exception(_error);
        if (!_value) throw std::logic_error("the operation has not completed");
        return *_value;
    }

private:
    std::optional<T> _value;
    std::exception_ptr _error;
};

template <class T> using Task = std::shared_ptr<TaskResult<T>>;

template <class T> Task<T> MakeTask() { return std::make_shared<TaskResult<T>>(); }

} // namespace VeyraSDK::Scripts
