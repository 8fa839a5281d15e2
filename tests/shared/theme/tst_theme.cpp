// The theme a window shows: the settings' mode, and the desktop's preference
// when the mode follows the system.

#include "core/window/desktop_appearance.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/theme/theme_view_model.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Each _data slot builds a table of named rows, and QtTest runs the test slot of the same name
// once per row, reading the columns back with QFETCH.
class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void modeFromTheSetting_data();
    void modeFromTheSetting();
    void windowFollowsSettingsAndDesktop_data();
    void windowFollowsSettingsAndDesktop();
    void tonesAreLightnessAndKeepTheHue();
    void schemeRolesAreReadable_data();
    void schemeRolesAreReadable();
};

namespace {

// WCAG contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each sRGB channel in 0..1 is linearised, divided by 12.92 up to 0.03928
    // and raised to 2.4 above it, then weighted so green counts most.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Putting the larger luminance on top makes the ratio at least 1 whatever the argument order,
    // and the 0.05 keeps pure black finite. Example: white against black gives (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Shortest way round the hue circle, always between 0 and 180. Example: 350 and 10 give fmod(340,
// 360) = 340, then min(340, 20) = 20.
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

void TestTheme::modeFromTheSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<ThemeMode>("mode");
    QTest::newRow("light") << "light" << ThemeMode::light;
    QTest::newRow("dark") << "dark" << ThemeMode::dark;
    QTest::newRow("system") << "system" << ThemeMode::system;
    // Matching is exact and case-sensitive, so any text that is not one of the three known words
    // falls back to following the system.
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
    // Points user-scoped INI settings at a temporary folder, so the preferences loaded next start
    // empty and nothing outside the test is written.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    Registry registry({overrideWithValue(sharedPreferencesProvider, loadPreferences())});
    DesktopAppearance desktop; // light until told otherwise
    // The rows below depend on the desktop starting light; the "system, light desktop" row expects
    // no change signal at all.
    QVERIFY(!desktop.prefersDark());
    ThemeViewModel theme(registry, desktop);
    // The spy is attached before any change, so both the setting update and the desktop switch are
    // counted.
    QSignalSpy changes(&theme, &ThemeViewModel::changed);

    // The mode is stored and awaited before the desktop changes, so the "system" rows check that
    // the view model reacts to a later desktop switch.
    awaitTask(registry.read(settingsNotifierProvider.notifier)->updateThemeMode(setting));
    desktop.setPrefersDark(desktopDark);

    QCOMPARE(theme.dark(), dark);
    // The window is told of every change; "system" with a light desktop is no change.
    QCOMPARE(changes.count() >= 1, setting != QLatin1String("system") || desktopDark);
    // The seed colour is the same in every row, whatever brightness is shown.
    QCOMPARE(theme.seed(), QColor(QStringLiteral("#2196f3")));
    // The colours QML draws with are the scheme of the shown brightness.
    const ColorScheme &shown = dark ? AppTheme::dark() : AppTheme::light();
    QCOMPARE(theme.surface(), shown.surface);
    // Read by property name, as QML would, so this also checks that onSurface and errorContainer
    // are exposed to the meta-object system.
    QCOMPARE(theme.property("onSurface").value<QColor>(), shown.onSurface);
    QCOMPARE(theme.property("errorContainer").value<QColor>(), shown.errorContainer);
}

void TestTheme::tonesAreLightnessAndKeepTheHue()
{
    // The seed sits in its own palette at its own lightness.
    const TonalPalette::Lch seed = TonalPalette::lchOf(AppTheme::seed);
    // Converting the seed to LCh and back may round, so each channel may be off by up to 2.
    const QColor again = TonalPalette::colorAt(seed.hue, seed.chroma, seed.lightness);
    QVERIFY2(std::abs(again.red() - AppTheme::seed.red()) <= 2 &&
                 std::abs(again.green() - AppTheme::seed.green()) <= 2 &&
                 std::abs(again.blue() - AppTheme::seed.blue()) <= 2,
             qPrintable(again.name()));
    for (const double tone : {10.0, 30.0, 50.0, 80.0, 95.0}) {
        // Far more chroma than sRGB holds: it gives way, tone and hue stay.
        const TonalPalette::Lch got = TonalPalette::lchOf(TonalPalette::colorAt(seed.hue, 150.0, tone));
        // Asking for chroma 150 at a given tone must still land within 1 of that lightness and
        // within 3 degrees of the seed's hue.
        QVERIFY2(std::abs(got.lightness - tone) < 1.0, qPrintable(QString::number(got.lightness)));
        QVERIFY2(hueDistance(got.hue, seed.hue) < 3.0, qPrintable(QString::number(got.hue)));
    }
    // At the ends of the tone range the hue and chroma no longer matter: tone 100 is pure white
    // and tone 0 pure black.
    QCOMPARE(TonalPalette::colorAt(seed.hue, 48, 100), QColor(Qt::white));
    QCOMPARE(TonalPalette::colorAt(seed.hue, 48, 0), QColor(Qt::black));
}

void TestTheme::schemeRolesAreReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

void TestTheme::schemeRolesAreReadable()
{
    QFETCH(bool, dark);
    const ColorScheme &scheme = dark ? AppTheme::dark() : AppTheme::light();
    const struct {
        const char *name;
        QColor text;
        QColor background;
        // Least contrast ratio this pair must reach: 7 for body text on the surface, 4.5 for the
        // other text roles, 3 for error drawn on its own container.
        double least;
    } pairs[] = {
        {"on-surface", scheme.onSurface, scheme.surface, 7.0},
        {"on-surface-variant", scheme.onSurfaceVariant, scheme.surfaceVariant, 4.5},
        {"on-primary", scheme.onPrimary, scheme.primary, 4.5},
        {"on-primary-container", scheme.onPrimaryContainer, scheme.primaryContainer, 4.5},
        {"on-error", scheme.onError, scheme.error, 4.5},
        {"on-error-container", scheme.onErrorContainer, scheme.errorContainer, 4.5},
        {"error on its container", scheme.error, scheme.errorContainer, 3.0},
    };
    // A failure names the pair and prints the ratio it actually got.
    for (const auto &pair : pairs)
        QVERIFY2(
            contrast(pair.text, pair.background) >= pair.least,
            qPrintable(QStringLiteral("%1: %2").arg(pair.name).arg(contrast(pair.text, pair.background))));
    // The dark scheme's surface is below half lightness and the light scheme's is at or above it.
    QCOMPARE(scheme.surface.lightnessF() < 0.5, dark);
    // Blue from the seed, a red error, grey-ish surfaces.
    QVERIFY(hueDistance(TonalPalette::lchOf(scheme.primary).hue, TonalPalette::lchOf(AppTheme::seed).hue) <
            3.0);
    // hsvHue is in degrees, so this accepts a 40-degree window around red that wraps through 0.
    const int errorHue = scheme.error.hsvHue();
    QVERIFY2(errorHue < 20 || errorHue > 340, qPrintable(scheme.error.name()));
    // A chroma under 6 keeps the surface close to grey.
    QVERIFY(TonalPalette::lchOf(scheme.surface).chroma < 6.0);
    // The two schemes must differ in at least one role.
    QVERIFY(scheme != (dark ? AppTheme::light() : AppTheme::dark()));
}

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
