#pragma once

// Files, hashes, errors and progress for the model manager's tests.

#include "core/whisper/model_manager.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>

namespace ModelTest {

inline constexpr qint64 mebibyte = 1048576;
inline const QString tooManyFailures =
    QStringLiteral("Exception: Failed to download model after 3 attempts.\n\n");

inline QString testModel(const QString &name)
{
    return qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + name;
}

inline QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A message as the log frames it, line by line, so that a check of a
// multi-line message sees its lines together and in order.
inline QString framed(const QString &message)
{
    return QStringLiteral("│ ") + message.split(QLatin1Char('\n')).join(QStringLiteral("\n│ "));
}

// Records progress reports and whether any came from another thread.
struct ProgressLog {
    QList<double> values;
    bool offUiThread = false;

    ModelManager::Progress callback()
    {
        return [this](double value) {
            values.append(value);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offUiThread = true;
        };
    }
    bool strictlyIncreasing() const
    {
        return std::adjacent_find(values.begin(), values.end(), std::greater_equal<double>()) == values.end();
    }
};

} // namespace ModelTest
