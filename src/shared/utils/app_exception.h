#pragma once

#include <QString>

#include <exception>
#include <optional>

// Base of the application's error types: a message and an optional cause.
// Text form: "<TypeName>: <message>" plus " (caused by: <cause>)" when a cause
// is present. A plain AppException is the general error, "Exception: ...".
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::optional<QString> cause = std::nullopt)
        : m_message(std::move(message))
        , m_cause(std::move(cause))
    {}

    const QString &message() const { return m_message; }
    const std::optional<QString> &cause() const { return m_cause; }

    virtual QString typeName() const { return QStringLiteral("Exception"); }

    // Virtual so that a type with a different text form (the platform error
    // keeps its code in it) also gives it through what().
    virtual QString toString() const
    {
        QString text = typeName() + QStringLiteral(": ") + m_message;
        if (m_cause)
            text += QStringLiteral(" (caused by: ") + *m_cause + QLatin1Char(')');
        return text;
    }

    // Built on first use: typeName() is virtual, so a subclass's name is not
    // known yet while this base is being constructed.
    const char *what() const noexcept override
    {
        if (m_what.isEmpty())
            m_what = toString().toUtf8();
        return m_what.constData();
    }

private:
    QString m_message;
    std::optional<QString> m_cause;
    mutable QByteArray m_what;
};

// The text form of any error: an application error's own, else what().
inline QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A caller passed a value the operation cannot take.
class ArgumentError : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("ArgumentError"); }
};

// The platform cannot do what was asked (a native library is missing, ...).
class UnsupportedError : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("UnsupportedError"); }
};

// An operation was called in a state that does not allow it (a file is
// already open, none is open, ...).
class StateError : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("StateError"); }
};

// The file system refused an operation: the message names the operation and
// the path, the cause is the system's reason ("No space left on device").
class FileSystemException : public AppException {
public:
    FileSystemException(QString message, QString path, std::optional<QString> osError = std::nullopt)
        : AppException(message + QStringLiteral(", path = '") + path + QLatin1Char('\''), std::move(osError))
        , m_operation(std::move(message))
        , m_path(std::move(path))
    {}

    // What was refused, without the path ("Cannot write file").
    const QString &operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    QString typeName() const override { return QStringLiteral("FileSystemException"); }

private:
    QString m_operation;
    QString m_path;
};
