#include "shared/utils/app_config.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    // QApplication rather than QGuiApplication: the tray menu needs widgets.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));

    AppConfig::instance().setEnvironment(Environment::production);
    try {
        AppLogger::init();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Quillet cannot open its log: %s\n", error.what());
        return 1;
    }

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Quillet/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        AppLogger::fatal(QStringLiteral("The main window could not be loaded"));
        return 1;
    }
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        if (QScreen *screen = window->screen())
            window->setPosition(screen->availableGeometry().topLeft());
        window->show();
    }
    return app.exec();
}
