// Another application's clipboard, for the paste tests: offers an image
// (image/png) and rich text (text/html) with a plain-text form, prints
// "OWNED" once it holds the clipboard and "LOST" when another client takes
// it, and ends when its standard input closes.

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    data->setHtml(QStringLiteral("<p>copied <b>before</b> the dictation</p>"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, [clipboard] {
        if (!clipboard->ownsClipboard())
            say("LOST");
    });
    say(clipboard->ownsClipboard() ? "OWNED" : "NOT OWNED");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char bytes[64];
        if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
            app.quit();
    });
    return app.exec();
}
