#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pixcinch {

// The outcome of an operation that can fail: ok, or the reason it did not
// happen, written for the user in UTF-8.
class [[nodiscard]] Status {
public:
    static Status Ok() { return Status(); }
    static Status Failure(std::string reason) { return Status(std::move(reason)); }

    bool ok() const { return !m_reason.has_value(); }
    explicit operator bool() const { return ok(); }
    std::string reason() const { return m_reason.value_or(std::string()); }

private:
    Status() = default;
    explicit Status(std::string reason) : m_reason(std::move(reason)) {}
    std::optional<std::string> m_reason;
};

// A value, or the reason there is none.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // Moves the value out, for values that cannot be copied.
    T Take() { return std::move(*m_value); }
    std::string reason() const { return m_failure.reason(); }
    Status status() const { return ok() ? Status::Ok() : m_failure; }

private:
    std::optional<T> m_value;
    Status m_failure = Status::Ok();
};

}  // namespace pixcinch
