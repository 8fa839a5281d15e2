#pragma once

#include "app/app_entry.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QString>
#include <QtTest>

// Starts the application in this process and gives its main window once the
// start-up sequence shows Ready, as a user first sees it; null, with the step
// that failed in `failure`, when it does not get there in time.
inline QQuickWindow *startMainWindow(AppEntry &entry, QString *failure, int readyTimeoutMs = 60000)
{
    entry.start({});
    if (!QTest::qWaitFor([&] { return entry.mainApp() != nullptr; }, 10000)) {
        *failure = QStringLiteral("the application did not start");
        return nullptr;
    }
    QQuickWindow *window = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->title() == QLatin1String("Quillet") && candidate->isVisible())
            window = qobject_cast<QQuickWindow *>(candidate);
    }
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        *failure = QStringLiteral("no main window was shown");
        return nullptr;
    }
    const auto status = [window] {
        return window->property("initialization").value<QObject *>()->property("status").toString();
    };
    if (!QTest::qWaitFor([&] { return status() == QLatin1String("Ready"); }, readyTimeoutMs)) {
        *failure = QStringLiteral("the start-up sequence stopped at ") + status();
        return nullptr;
    }
    return window;
}
