#pragma once

#include <QString>

#include <exception>
#include <optional>

// The value of an asynchronous computation as readers see it: still loading,
// failed with an error, or done with data.
template <typename T>
class AsyncValue {
public:
    enum class Kind { loading, error, data };

    static AsyncValue loading() { return AsyncValue(Kind::loading); }
    static AsyncValue data(T value)
    {
        AsyncValue result(Kind::data);
        result.m_value = std::move(value);
        return result;
    }
    static AsyncValue error(QString message, std::exception_ptr exception = nullptr)
    {
        AsyncValue result(Kind::error);
        result.m_error = std::move(message);
        result.m_exception = std::move(exception);
        return result;
    }

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::loading; }
    bool hasError() const { return m_kind == Kind::error; }
    bool hasData() const { return m_kind == Kind::data; }

    // The data, or none while loading or after an error.
    const std::optional<T> &value() const { return m_value; }
    T valueOr(T fallback) const { return m_value.value_or(std::move(fallback)); }
    const QString &errorMessage() const { return m_error; }
    std::exception_ptr exception() const { return m_exception; }

    bool operator==(const AsyncValue &other) const requires std::equality_comparable<T>
    {
        return m_kind == other.m_kind && m_value == other.m_value && m_error == other.m_error;
    }

private:
    explicit AsyncValue(Kind kind)
        : m_kind(kind)
    {}

    Kind m_kind;
    std::optional<T> m_value;
    QString m_error;
    std::exception_ptr m_exception;
};
