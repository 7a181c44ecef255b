/*
 * Holds either a value or a Failure in a std::variant, where index 0 means success. value() and
 * error() use std::get, so calling the one that does not match throws std::bad_variant_access.
 * Both constructors are implicit, so a function can return a T or a Failure directly. The void
 * specialization keeps a flag and a default Failure instead, and its error() gives an empty reason
 * when nothing failed.
 */
#pragma once

#include <QString>

#include <utility>
#include <variant>

// The one way a failure reaches the caller in this program: a value or a
// reason that can be shown to the user.
struct Failure
{
    QString reason;
};

template <typename T> class Expected
{
public:
    Expected(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T value_or(T fallback) const { return has_value() ? value() : std::move(fallback); }
    const Failure &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

template <> class Expected<void>
{
public:
    Expected() = default;
    Expected(Failure failure) : m_failed(true), m_failure(std::move(failure)) {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    const Failure &error() const { return m_failure; }

private:
    bool m_failed = false;
    Failure m_failure;
};
