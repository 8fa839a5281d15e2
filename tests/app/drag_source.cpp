// A window in another process from which files are dragged, as from a file
// manager: a press on it starts a drag of the files named on the command line.
// It prints "READY <window id>" once shown and "DROPPED <action>" when the
// drag ends.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls)
        : QLabel(QStringLiteral("Drag me"))
        , m_urls(std::move(urls))
    {
        setAlignment(Qt::AlignCenter);
        resize(160, 80);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("DROPPED %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.move(0, 0);
    source.show();
    std::printf("READY %llu\n", static_cast<unsigned long long>(source.winId()));
    std::fflush(stdout);
    return app.exec();
}
