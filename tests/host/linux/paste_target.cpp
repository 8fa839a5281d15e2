// A window with one text field, for the paste tests: prints its window id,
// "FOCUSED" when the field has the keyboard focus, "TEXT:<content>" after
// every change and then "HINT:<value>" with what the clipboard said at that
// moment about clipboard histories (its x-kde-passwordManagerHint, empty
// without one), one line each, and ends when its standard input closes.
// Runs on X11 and on Wayland.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Quillet paste target"));
    field.resize(400, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        say("TEXT:" + text.toUtf8());
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        say("HINT:" +
            (clipboard ? clipboard->data(QStringLiteral("x-kde-passwordManagerHint")) : QByteArray()));
    });
    QObject::connect(&app, &QApplication::focusChanged, [&field](QWidget *, QWidget *now) {
        if (now == &field)
            say("FOCUSED");
    });
    field.show();
    say("WINDOW:" + QByteArray::number(qulonglong(field.winId())));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
