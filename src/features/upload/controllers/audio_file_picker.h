#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The file-open dialog for one audio file, as logic sees it: ask, then await
// the path. The dialog itself lives in the main window, which attaches to
// this when it shows and answers when the dialog closes. One dialog at a
// time; without a window there is nothing to pick from.
class AudioFilePicker
    : public QObject
    , public std::enable_shared_from_this<AudioFilePicker> {
    Q_OBJECT

public:
    // The extensions the dialog offers: "wav", "mp3", "flac".
    static QStringList acceptedExtensions();

    // The chosen path, or none when the dialog was closed without one, is
    // already open, or no window shows it.
    QCoro::Task<std::optional<QString>> pickAudioFile();

    // The window's side: `open` shows its dialog; finish() reports its end.
    void attach(QObject *window);
    void detach(QObject *window);
    void finish(std::optional<QString> path);
    bool isOpen() const { return m_open; }

signals:
    // The attached window is to show its dialog.
    void openRequested();
    // The dialog closed: the path, or empty for none.
    void finished(const QString &path);

private:
    QObject *m_window = nullptr;
    bool m_open = false;
};
