#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

// A coroutine whose owner drives it: it does nothing until the first resume(), and each
// resume() runs it up to its next co_await or its co_return. The owner decides when a wait is
// over, so the steps wait on the event loop without blocking it or nesting another loop in
// it. Destroying it abandons the steps where they wait.
template <typename Result> class Resumable
{
public:
    struct promise_type
    {
        std::optional<Result> result;
        std::exception_ptr failure;

        Resumable get_return_object() { return Resumable(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(Result value) { result = std::move(value); }
        void unhandled_exception() { failure = std::current_exception(); }
    };

    Resumable() = default;
    Resumable(Resumable&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Resumable& operator=(Resumable&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Resumable() { reset(); }

    // Whether there are steps that have not yet ended.
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Runs the steps up to their next wait, or to their end: then gives their result and lets
    // them go, so that what the owner does with the result may start new steps.
    std::optional<Result> resume()
    {
        handle_.resume();
        if (!handle_.done())
            return std::nullopt;
        std::optional<Result> result = std::move(handle_.promise().result);
        const std::exception_ptr failure = handle_.promise().failure;
        reset();
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }

private:
    using Handle = std::coroutine_handle<promise_type>;

    explicit Resumable(Handle handle) : handle_(handle) {}
    void reset()
    {
        if (handle_)
            std::exchange(handle_, {}).destroy();
    }

    Handle handle_;
};
