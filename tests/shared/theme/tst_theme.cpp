// The theme a window shows: the settings' mode, and the desktop's preference
// when the mode follows the system.

#include "features/settings/providers/settings_providers.h"
#include "host/linux/desktop_color_scheme.h"
#include "shared/providers/app_providers.h"
#include "shared/theme/theme_view_model.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void modeFromTheSetting_data();
    void modeFromTheSetting();
    void windowFollowsSettingsAndDesktop_data();
    void windowFollowsSettingsAndDesktop();
};

void TestTheme::modeFromTheSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<ThemeMode>("mode");
    QTest::newRow("light") << "light" << ThemeMode::light;
    QTest::newRow("dark") << "dark" << ThemeMode::dark;
    QTest::newRow("system") << "system" << ThemeMode::system;
    QTest::newRow("capital D follows the system") << "Dark" << ThemeMode::system;
    QTest::newRow("empty") << "" << ThemeMode::system;
}

void TestTheme::modeFromTheSetting()
{
    QFETCH(QString, setting);
    QFETCH(ThemeMode, mode);
    QCOMPARE(themeModeFrom(setting), mode);
}

void TestTheme::windowFollowsSettingsAndDesktop_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark whatever the desktop") << "dark" << false << true;
    QTest::newRow("light whatever the desktop") << "light" << true << false;
    QTest::newRow("system, dark desktop") << "system" << true << true;
    QTest::newRow("system, light desktop") << "system" << false << false;
}

void TestTheme::windowFollowsSettingsAndDesktop()
{
    QFETCH(QString, setting);
    QFETCH(bool, desktopDark);
    QFETCH(bool, dark);
    QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    Registry registry({overrideWithValue(sharedPreferencesProvider, loadPreferences())});
    DesktopColorScheme desktop; // no portal here: light until told otherwise
    QVERIFY(!desktop.prefersDark());
    ThemeViewModel theme(registry, desktop);
    QSignalSpy changes(&theme, &ThemeViewModel::changed);

    awaitTask(registry.read(settingsNotifierProvider.notifier)->updateThemeMode(setting));
    desktop.setPrefersDark(desktopDark);

    QCOMPARE(theme.dark(), dark);
    // The window is told of every change; "system" with a light desktop is no change.
    QCOMPARE(changes.count() >= 1, setting != QLatin1String("system") || desktopDark);
    QCOMPARE(theme.seed(), QColor(QStringLiteral("#2196f3")));
}

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
