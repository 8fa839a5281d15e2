// Language code derivation from the desktop locale, the language setting check,
// and the single hotkey grammar with its display form.

#include "shared/utils/hotkey_format.h"
#include "shared/utils/system_locale.h"
#include "shared/utils/whisper_languages.h"

#include <QSet>
#include <QtTest>

// Checks the language code table, how a language code is derived from the system and process
// locales, and how hotkey strings are validated and shown; each _data slot feeds rows to its
// same-named test.
class TestLocaleAndHotkeys : public QObject {
    Q_OBJECT

private slots:
    void languageCodeTable();
    void languageSetting_data();
    void languageSetting();
    void mapLocaleCode_data();
    void mapLocaleCode();
    void languageFromLocaleSources_data();
    void languageFromLocaleSources();
    void systemLanguageIsAlwaysUsable();
    void hotkeyValidation_data();
    void hotkeyValidation();
    void hotkeyDisplay_data();
    void hotkeyDisplay();
};

void TestLocaleAndHotkeys::languageCodeTable()
{
    const QStringList &codes = whisperLanguageCodes();
    // Converting to a set and getting 100 again shows that the table holds no duplicates.
    QCOMPARE(codes.size(), 100);
    QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()).size(), 100);
    QCOMPARE(codes.first(), QStringLiteral("af"));
    // "ha" comes directly before "haw", so a prefix sorts ahead of the longer code.
    QCOMPARE(codes.at(codes.indexOf(QStringLiteral("haw")) - 1), QStringLiteral("ha"));
    // "yue" is next to last and "zh" last, so the table ends in alphabetical order.
    QCOMPARE(codes.at(codes.size() - 2), QStringLiteral("yue"));
    QCOMPARE(codes.last(), QStringLiteral("zh"));
    // "auto" is accepted as a setting (see languageSetting) but is not itself a table code.
    QVERIFY(!codes.contains(QStringLiteral("auto")));
}

void TestLocaleAndHotkeys::languageSetting_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("valid");

    QTest::newRow("auto") << "auto" << true;
    QTest::newRow("two letters") << "en" << true;
    QTest::newRow("three letters") << "haw" << true;
    QTest::newRow("last code") << "zh" << true;
    // The setting check is exact: no case folding, so "EN" and "Auto" fail.
    QTest::newRow("upper case code") << "EN" << false;
    QTest::newRow("upper case auto") << "Auto" << false;
    // No trimming either, so a leading space makes the value invalid.
    QTest::newRow("padded") << " en" << false;
    // "nb" maps to "no" when read from a locale, yet the setting accepts only the table's own
    // codes.
    QTest::newRow("alias is not a setting") << "nb" << false;
    // A region-tagged code is not split here; splitting happens only when deriving from a locale.
    QTest::newRow("region tag") << "en-US" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLocaleAndHotkeys::languageSetting()
{
    QFETCH(QString, language);
    QFETCH(bool, valid);
    QCOMPARE(isValidLanguageSetting(language), valid);
}

void TestLocaleAndHotkeys::mapLocaleCode_data()
{
    QTest::addColumn<QString>("code");
    // A null QString marks a row whose code should map to nothing, which differs from an empty
    // string.
    QTest::addColumn<QString>("expected"); // null: no result

    QTest::newRow("supported") << "de"
                               << "de";
    QTest::newRow("upper case") << "FR"
                                << "fr";
    // Input is lower-cased before lookup, so "Yue" finds the three-letter table code "yue".
    QTest::newRow("three-letter supported") << "Yue"
                                            << "yue";
    // Alias rows: other spellings of a language map to the one code the table holds, e.g. "nob"
    // and "nb" to "no", and "cmn" and "zho" to "zh".
    QTest::newRow("nob") << "nob"
                         << "no";
    QTest::newRow("cmn") << "cmn"
                         << "zh";
    QTest::newRow("zho") << "ZHO"
                         << "zh";
    // "in" and "iw" are older subtags and map to "id" and "he".
    QTest::newRow("in") << "in"
                        << "id";
    QTest::newRow("ell") << "ell"
                         << "el";
    QTest::newRow("unknown") << "xx" << QString();
    // The "C" locale names no language, so it maps to nothing, just like an unknown or empty code.
    QTest::newRow("C locale") << "C" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestLocaleAndHotkeys::mapLocaleCode()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    const std::optional<QString> mapped = SystemLocale::_mapLocaleToWhisperCode(code);
    // The mapping must be present exactly when a result is expected, and its value is compared
    // only when it is present.
    QCOMPARE(mapped.has_value(), !expected.isNull());
    if (mapped)
        QCOMPARE(*mapped, expected);
}

void TestLocaleAndHotkeys::languageFromLocaleSources_data()
{
    QTest::addColumn<QString>("systemLanguage");
    QTest::addColumn<QString>("processLocale");
    QTest::addColumn<QString>("expected");

    // With an empty process locale, these rows test the system language on its own, aliases
    // included.
    QTest::newRow("Norwegian Bokmal") << "nb"
                                      << ""
                                      << "no";
    QTest::newRow("Javanese") << "jv"
                              << ""
                              << "jw";
    QTest::newRow("Filipino") << "fil"
                              << ""
                              << "tl";
    QTest::newRow("old Hebrew subtag") << "iw"
                                       << ""
                                       << "he";
    QTest::newRow("Hebrew") << "he"
                            << ""
                            << "he";
    // A usable system language wins even when the process locale names a different one.
    QTest::newRow("system wins over process") << "de"
                                              << "fr_FR.UTF-8"
                                              << "de";
    // When the system language maps to nothing, the process locale is tried next.
    QTest::newRow("unknown system, process used") << "xx"
                                                  << "fr_FR.UTF-8"
                                                  << "fr";
    QTest::newRow("C system, process used") << "C"
                                            << "de_CH.UTF-8"
                                            << "de";
    // The process locale is cut at the first "-", "_" or "." and lower-cased: "pt-BR" gives "pt",
    // "es.UTF-8" gives "es", "EN_GB" gives "en".
    QTest::newRow("process split on dash") << "C"
                                           << "pt-BR"
                                           << "pt";
    QTest::newRow("process split on dot") << ""
                                          << "es.UTF-8"
                                          << "es";
    QTest::newRow("process upper case") << ""
                                        << "EN_GB"
                                        << "en";
    QTest::newRow("process alias") << "C"
                                   << "nb_NO.UTF-8"
                                   << "no";
    // When neither source maps to a code, the result is "auto", which is always a valid setting.
    QTest::newRow("both unusable") << "xx"
                                   << "C.UTF-8"
                                   << "auto";
    // "_FR.UTF-8" cuts to an empty language part, which maps to nothing.
    QTest::newRow("process region only") << "C"
                                         << "_FR.UTF-8"
                                         << "auto";
    QTest::newRow("both empty") << ""
                                << ""
                                << "auto";
}

void TestLocaleAndHotkeys::languageFromLocaleSources()
{
    QFETCH(QString, systemLanguage);
    QFETCH(QString, processLocale);
    QFETCH(QString, expected);
    QCOMPARE(SystemLocale::getWhisperLanguageCode(systemLanguage, processLocale), expected);
}

void TestLocaleAndHotkeys::systemLanguageIsAlwaysUsable()
{
    // Whatever this machine's locale is, the result must be storable as the setting.
    const QString code = SystemLocale::getWhisperLanguageCode();
    // The failure message shows the code that was rejected.
    QVERIFY2(isValidLanguageSetting(code), qPrintable(code));
}

void TestLocaleAndHotkeys::hotkeyValidation_data()
{
    QTest::addColumn<QString>("hotkey");
    // A null error means the hotkey is valid.
    QTest::addColumn<QString>("error"); // null: valid

    QTest::newRow("default") << "option+space" << QString();
    // Modifier and key names are matched without regard to case.
    QTest::newRow("mixed case") << "Option+Space" << QString();
    QTest::newRow("upper case") << "OPTION+SPACE" << QString();
    QTest::newRow("three modifiers") << "cmd+shift+opt+k" << QString();
    // Up to four modifiers are allowed, and a repeated one still counts as written, e.g.
    // "cmd+cmd+k".
    QTest::newRow("four modifiers") << "cmd+ctrl+option+shift+k" << QString();
    QTest::newRow("repeated modifier") << "cmd+cmd+k" << QString();
    QTest::newRow("long spellings") << "command+control+d" << QString();
    QTest::newRow("alt") << "alt+a" << QString();
    QTest::newRow("digit") << "cmd+5" << QString();
    QTest::newRow("zero") << "ctrl+0" << QString();
    QTest::newRow("f1") << "shift+f1" << QString();
    QTest::newRow("f12") << "ctrl+f12" << QString();
    QTest::newRow("return") << "ctrl+return" << QString();
    QTest::newRow("tab") << "shift+tab" << QString();
    QTest::newRow("delete") << "option+delete" << QString();

    QTest::newRow("empty") << ""
                           << "Hotkey cannot be empty";
    // A string with no "+" has no modifier, and this message is used even when the string is only
    // a space.
    QTest::newRow("key alone") << "space"
                               << "Hotkey must include at least one modifier and a key";
    QTest::newRow("blank") << " "
                           << "Hotkey must include at least one modifier and a key";
    QTest::newRow("unknown modifier") << "hyper+space"
                                      << "Invalid modifier: hyper";
    // The message shows the bad modifier lower-cased, not as it was typed.
    QTest::newRow("modifier named lower-cased") << "HYPER+k"
                                                << "Invalid modifier: hyper";
    QTest::newRow("key as modifier") << "a+b"
                                     << "Invalid modifier: a";
    // Parts are not trimmed, so an empty part or "cmd " with its trailing space is reported as an
    // invalid modifier.
    QTest::newRow("empty modifier") << "+space"
                                    << "Invalid modifier: ";
    QTest::newRow("padded modifier") << "cmd +k"
                                     << "Invalid modifier: cmd ";
    // A trailing "+" leaves an empty key, which has its own message.
    QTest::newRow("no key") << "option+"
                            << "Hotkey must specify a key";
    // "enter" is rejected here, yet the display form accepts it; only "return" passes validation.
    QTest::newRow("enter is not captured") << "option+enter"
                                           << "Invalid key: enter";
    // Function keys are accepted only from f1 to f12.
    QTest::newRow("f13") << "ctrl+f13"
                         << "Invalid key: f13";
    QTest::newRow("f0") << "ctrl+f0"
                        << "Invalid key: f0";
    QTest::newRow("two letters") << "shift+ab"
                                 << "Invalid key: ab";
    QTest::newRow("modifier as key") << "cmd+shift"
                                     << "Invalid key: shift";
    // Five modifiers are one too many.
    QTest::newRow("five modifiers") << "cmd+shift+opt+ctrl+alt+k"
                                    << "Hotkey has too many modifiers";
    // Each modifier and the key are checked before the modifier count, so a bad name is reported
    // even when the count is also too high.
    QTest::newRow("bad modifier reported before count") << "cmd+shift+opt+ctrl+alt+hyper+k"
                                                        << "Invalid modifier: hyper";
    QTest::newRow("bad key reported before count") << "cmd+shift+opt+ctrl+alt+enter"
                                                   << "Invalid key: enter";
}

void TestLocaleAndHotkeys::hotkeyValidation()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, error);
    const std::optional<QString> actual = HotkeyFormat::validationError(hotkey);
    // value_or makes the value check pass for valid rows; the has_value check is still needed
    // because QCOMPARE treats a null QString and an empty one as equal.
    QCOMPARE(actual.value_or(QString()), error);
    QCOMPARE(actual.has_value(), !error.isNull());
    // isValid must agree with validationError on every row.
    QCOMPARE(HotkeyFormat::isValid(hotkey), error.isNull());
}

void TestLocaleAndHotkeys::hotkeyDisplay_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("display");

    // Display names: option and alt become Alt, cmd and command become Super, control becomes
    // Ctrl, and single letters are upper-cased.
    QTest::newRow("default") << "option+space"
                             << "Alt+Space";
    QTest::newRow("letter upper-cased") << "cmd+shift+d"
                                        << "Super+Shift+D";
    QTest::newRow("function key") << "ctrl+option+f5"
                                  << "Ctrl+Alt+F5";
    // Case is folded and spaces around "+" are dropped before the parts are formatted.
    QTest::newRow("case and padding") << "Command + Control + k"
                                      << "Super+Ctrl+K";
    // "return" and "enter" both show as Enter.
    QTest::newRow("alt and return") << "alt+return"
                                    << "Alt+Enter";
    QTest::newRow("enter") << "shift+enter"
                           << "Shift+Enter";
    QTest::newRow("tab") << "cmd+tab"
                         << "Super+Tab";
    // "delete" and "backspace" both show as Backspace.
    QTest::newRow("delete") << "ctrl+delete"
                            << "Ctrl+Backspace";
    QTest::newRow("backspace") << "ctrl+backspace"
                               << "Ctrl+Backspace";
    // "esc" and "escape" both show as Esc, and "fn" shows as Fn.
    QTest::newRow("fn and escape") << "fn+esc"
                                   << "Fn+Esc";
    QTest::newRow("escape") << "cmd+escape"
                            << "Super+Esc";
    QTest::newRow("digit") << "cmd+5"
                           << "Super+5";
}

void TestLocaleAndHotkeys::hotkeyDisplay()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, display);
    QCOMPARE(HotkeyFormat::formatHotkeyForDisplay(hotkey), display);
}

QTEST_GUILESS_MAIN(TestLocaleAndHotkeys)
#include "tst_locale_and_hotkeys.moc"
