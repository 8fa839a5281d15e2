// A window with one text field, for the paste tests: prints its window id,
// "FOCUSED" when the field has the keyboard focus and "TEXT:<content>" after
// every change, one line each, and ends when its standard input closes.

#include <QApplication>
#include <QLineEdit>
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
    QObject::connect(&field, &QLineEdit::textChanged,
                     [](const QString &text) { say("TEXT:" + text.toUtf8()); });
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
