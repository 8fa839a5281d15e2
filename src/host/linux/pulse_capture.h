#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// One capture of 16 kHz mono PCM16 from a sound server's source, on a
// connection of its own: a server that was not there when the program
// started is found by the next capture. The audio arrives on the server's
// thread and is handed to this object's thread as `audio`, in order; when
// the source or the server goes away mid-capture, what arrived before comes
// first, then `lost`.
class PulseCapture : public QObject {
    Q_OBJECT

public:
    explicit PulseCapture(QObject *parent = nullptr);
    ~PulseCapture() override;

    // Connects and starts recording `source`; the reason when it cannot.
    std::optional<QString> start(const QByteArray &source);
    // Ends the capture; what arrived and was not yet handed over.
    QByteArray stop();

signals:
    void audio(const QByteArray &pcm);
    void lost(const QString &reason);

private:
    static void _onContextState(pa_context *context, void *self);
    static void _onStreamState(pa_stream *stream, void *self);
    static void _onRead(pa_stream *stream, size_t bytes, void *self);
    // On the server's thread, with the main loop locked.
    void _readAvailable();
    void _fail(const QString &reason);
    // On this object's thread.
    void _handOver();
    void _reportLoss(const QString &reason);
    QByteArray _takePending();
    bool _waitFor(const std::function<bool()> &ready);
    void _close();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QMutex m_pendingLock;
    QByteArray m_pending;
    bool m_handOverQueued = false;
    bool m_running = false; // set while the stream is wanted; a failure then is a loss
};
