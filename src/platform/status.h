#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace pixcinch {

// The outcome of an operation that can fail: ok, or the reason it did not
// happen, written for the user.
class [[nodiscard]] Status {
public:
    static Status Ok() { return Status(); }
    static Status Failure(QString reason) { return Status(std::move(reason)); }

    bool ok() const { return !m_reason.has_value(); }
    explicit operator bool() const { return ok(); }
    QString reason() const { return m_reason.value_or(QString()); }

private:
    Status() = default;
    explicit Status(QString reason) : m_reason(std::move(reason)) {}
    std::optional<QString> m_reason;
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
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // Moves the value out, for values that cannot be copied.
    T Take() { return std::move(*m_value); }
    QString reason() const { return m_failure.reason(); }
    Status status() const { return ok() ? Status::Ok() : m_failure; }

private:
    std::optional<T> m_value;
    Status m_failure = Status::Ok();
};

}  // namespace pixcinch
