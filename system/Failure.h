#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

// Why an operation on a file failed, carried up to where it is told or
// logged: a short reason in English for the log ("not a regular file",
// "rows past the end of the data"), and the system's error number when the
// system refused.
struct Failure
{
    QString reason;
    int error = 0; // errno; 0 when the failure is not the system's

    // The reason followed by the system's text for the error number.
    static Failure ofErrno(const QString& reason, int error);
    // What an exception says, for work that hands its failure back as a
    // result rather than let it end the work unheard.
    static Failure ofException(const std::exception_ptr& thrown);
    QString text() const;
};

// A value, or the Failure that stopped it from being made.
template <typename T> class Expected
{
public:
    Expected(T value) : m_state(std::move(value)) {}
    Expected(Failure failure) : m_state(std::move(failure)) {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& operator*() & { return std::get<0>(m_state); }
    const T& operator*() const& { return std::get<0>(m_state); }
    T&& operator*() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &std::get<0>(m_state); }
    const T* operator->() const { return &std::get<0>(m_state); }

    // Only when there is no value.
    const Failure& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

// Success, or the Failure that stopped it.
template <> class Expected<void>
{
public:
    Expected() = default;
    Expected(Failure failure) : m_failure(std::move(failure)) {}

    bool hasValue() const { return !m_failure; }
    explicit operator bool() const { return hasValue(); }
    // Only when it failed.
    const Failure& failure() const { return *m_failure; }

private:
    std::optional<Failure> m_failure;
};
