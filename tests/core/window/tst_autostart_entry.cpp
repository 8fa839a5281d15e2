// "Start at login": the XDG autostart entry is written where the desktop
// looks for it, with the program quoted as desktop entries need, and removed
// again; a hidden entry counts as off.

#include "core/window/autostart_entry.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAutostartEntry : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followsXdgConfigHome_data();
    void followsXdgConfigHome();
    void writesAndRemovesTheEntry();
    void programPathIsQuoted_data();
    void programPathIsQuoted();
    void hiddenEntryIsOff();
    void unwritableFolderIsReported();

private:
    // One temporary folder serves every test function in this object; init points HOME and
    // XDG_CONFIG_HOME into it, so no test reads or writes the real autostart folder.
    QTemporaryDir m_home;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

void TestAutostartEntry::init()
{
    // The saved values are put back in cleanup, which Qt runs after each test function, just as it
    // runs init before each one.
    m_savedHome = qgetenv("HOME");
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
}

void TestAutostartEntry::cleanup()
{
    // The entry is switched off before the environment is restored, so the removal hits the test's
    // own entry under the temporary folder and not one in the real configuration folder.
    AutostartEntry::setEnabled(false, QString());
    qputenv("HOME", m_savedHome);
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
}

void TestAutostartEntry::followsXdgConfigHome_data()
{
    QTest::addColumn<QString>("configHome"); // "-" unset
    QTest::addColumn<QString>("expected");   // below the home folder
    QTest::newRow("set") << "/elsewhere"
                         << "/elsewhere/autostart/quillet.desktop";
    QTest::newRow("unset: ~/.config") << "-"
                                      << "~/.config/autostart/quillet.desktop";
    // A relative XDG_CONFIG_HOME such as "config" is treated as if it were unset, so the path
    // falls back to the home folder's .config.
    QTest::newRow("relative: ignored") << "config"
                                       << "~/.config/autostart/quillet.desktop";
}

void TestAutostartEntry::followsXdgConfigHome()
{
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    if (configHome == QLatin1String("-"))
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    // The "~" in the expected path is replaced by the temporary home set in init:
    // "~/.config/autostart/quillet.desktop" becomes "<temporary
    // folder>/.config/autostart/quillet.desktop".
    QCOMPARE(AutostartEntry::path(), QString(expected).replace(QLatin1Char('~'), m_home.path()));
}

void TestAutostartEntry::writesAndRemovesTheEntry()
{
    // The entry lands under m_home/config because init set XDG_CONFIG_HOME to that folder.
    const QString file = m_home.path() + QStringLiteral("/config/autostart/quillet.desktop");
    QVERIFY(!AutostartEntry::isEnabled());
    // std::nullopt means success; a failure carries a message instead, as
    // unwritableFolderIsReported shows.
    QCOMPARE(AutostartEntry::setEnabled(true, QStringLiteral("/usr/bin/quillet")), std::nullopt);
    QVERIFY(AutostartEntry::isEnabled());
    QFile entry(file);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
    // The newlines on both sides require Exec to stand on a line of its own, written unquoted
    // because this path holds nothing that needs quoting.
    QVERIFY(text.contains(QStringLiteral("\nExec=/usr/bin/quillet\n")));
    entry.close();

    QCOMPARE(AutostartEntry::setEnabled(false, QString()), std::nullopt);
    QVERIFY(!QFile::exists(file));
    QVERIFY(!AutostartEntry::isEnabled());
    // Off twice is still fine.
    QCOMPARE(AutostartEntry::setEnabled(false, QString()), std::nullopt);
}

void TestAutostartEntry::programPathIsQuoted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/quillet-0.1/bin/quillet"
                           << "Exec=/opt/quillet-0.1/bin/quillet";
    QTest::newRow("space") << "/home/me/My Apps/quillet"
                           << R"(Exec="/home/me/My Apps/quillet")";
    // `$` and `"` escaped inside the quotes, the backslash then doubled by the
    // value's own escaping; `%` doubled so that it is no field code.
    QTest::newRow("shell characters") << R"(/tmp/a$b"c/100%/quillet)"
                                      << R"(Exec="/tmp/a\\$b\\"c/100%%/quillet")";
}

void TestAutostartEntry::programPathIsQuoted()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    // contents() is checked without writing any file; splitting into lines means the whole Exec
    // line has to match exactly.
    const QStringList lines = AutostartEntry::contents(program).split(QLatin1Char('\n'));
    // On a mismatch, every line is printed, joined with "|".
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(QLatin1Char('|'))));
}

void TestAutostartEntry::hiddenEntryIsOff()
{
    // The folder is made by hand so that the hidden entry can sit exactly where path() points.
    QVERIFY(QDir().mkpath(m_home.path() + QStringLiteral("/config/autostart")));
    QFile entry(AutostartEntry::path());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=quillet\nHidden=true\n");
    entry.close();
    // The file exists, but Hidden=true alone makes isEnabled report off.
    QVERIFY(!AutostartEntry::isEnabled());
    // Switched on again, the entry is ours and on.
    QCOMPARE(AutostartEntry::setEnabled(true, QStringLiteral("/usr/bin/quillet")), std::nullopt);
    // setEnabled replaced the hidden entry with its own, which no longer hides it.
    QVERIFY(AutostartEntry::isEnabled());
}

void TestAutostartEntry::unwritableFolderIsReported()
{
    // The configuration folder is a file: no autostart folder can be made there.
    QFile blocker(m_home.path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file now stands where the configuration folder should be, so creating the
    // autostart folder below it must fail.
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
    const std::optional<QString> failure =
        AutostartEntry::setEnabled(true, QStringLiteral("/usr/bin/quillet"));
    QVERIFY(failure.has_value());
    // The failure message has to name the blocking path, so the user can see where writing failed.
    QVERIFY2(failure->contains(blocker.fileName()), qPrintable(*failure));
    QVERIFY(!AutostartEntry::isEnabled());
}

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
