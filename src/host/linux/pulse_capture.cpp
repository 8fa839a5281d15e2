/*
 * Records 16 kHz mono signed 16-bit PCM from one named source of a PulseAudio-compatible server,
 * on a threaded main loop of its own. start builds the loop, the context and the record stream in
 * that order, holding the loop lock while it polls each until it is ready. It tears everything
 * down through _close on any failure. On the server's thread, the read callback drains fragments
 * into m_pending under m_pendingLock and queues at most one _handOver to this object's thread,
 * which emits audio. The state callbacks turn an unexpected end into a queued lost. stop drains
 * what the server still holds, closes, and returns the remainder instead of emitting it.
 */
#include "pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <utility>

namespace {

constexpr int sampleRate = 16000;
// Small fragments: the first samples come within tens of milliseconds.
constexpr uint32_t fragmentBytes = sampleRate * 2 / 50; // 20 ms
// Bounds each of the two waits in start, so start can block for up to about 4 s in all.
constexpr auto connectTimeout = std::chrono::seconds(2);

QString errorText(pa_context *context)
{
    // With no context there is no errno to read, so the generic unknown-error text is used.
    return QString::fromUtf8(pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN));
}

} // namespace

PulseCapture::PulseCapture(QObject *parent)
    : QObject(parent)
{}

PulseCapture::~PulseCapture()
{
    _close();
}

std::optional<QString> PulseCapture::start(const QByteArray &source)
{
    // A second start first discards the previous capture, so one object holds at most one loop,
    // context and stream.
    _close();
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return QStringLiteral("Cannot create the sound server connection");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Quillet");
    if (!m_context) {
        _close();
        return QStringLiteral("Cannot create the sound server connection");
    }
    // While start runs, m_running is still false, so a failure reported here is ignored by _fail;
    // start detects it by polling the state instead.
    pa_context_set_state_callback(m_context, &PulseCapture::_onContextState, this);
    // NOAUTOSPAWN makes a missing server an error here rather than a server being launched.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const QString reason = errorText(m_context);
        _close();
        return QStringLiteral("No sound server: ") + reason;
    }
    // The lock is taken before the loop thread starts and held for the whole setup, so callbacks
    // cannot run between the steps below except while _waitFor sleeps.
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        _close();
        return QStringLiteral("Cannot start the sound server connection");
    }
    std::optional<QString> failure;
    const bool connected = _waitFor([this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    // Both a timeout and a state that went bad end here; the text comes from the context's last
    // error.
    if (!connected || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        failure = QStringLiteral("No sound server: ") + errorText(m_context);
    } else {
        // Little-endian signed 16-bit, 16000 Hz, 1 channel; fragmentBytes is computed for this
        // format.
        const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 1};
        m_stream = pa_stream_new(m_context, "Dictation", &format, nullptr);
        if (!m_stream) {
            failure = QStringLiteral("Cannot record: ") + errorText(m_context);
        } else {
            pa_stream_set_state_callback(m_stream, &PulseCapture::_onStreamState, this);
            pa_stream_set_read_callback(m_stream, &PulseCapture::_onRead, this);
            // A maxlength of (uint32_t)-1 leaves the buffer limit to the server; fragsize asks for
            // 20 ms deliveries, which ADJUST_LATENCY applies as the latency target.
            pa_buffer_attr attributes{};
            attributes.maxlength = uint32_t(-1);
            attributes.fragsize = fragmentBytes;
            // DONT_MOVE keeps the stream on this source: when the source disappears the stream
            // fails and _onStreamState reports a loss, instead of the recording going on from
            // another device.
            const auto flags =
                pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_START_UNMUTED);
            if (pa_stream_connect_record(m_stream, source.constData(), &attributes, flags) < 0) {
                failure = QStringLiteral("Cannot record from %1: %2")
                              .arg(QString::fromUtf8(source), errorText(m_context));
            } else {
                const bool streaming = _waitFor([this] {
                    const pa_stream_state_t state = pa_stream_get_state(m_stream);
                    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                });
                if (!streaming || pa_stream_get_state(m_stream) != PA_STREAM_READY)
                    failure = QStringLiteral("Cannot record from %1: %2")
                                  .arg(QString::fromUtf8(source), errorText(m_context));
            }
        }
    }
    // Set before unlocking, so a read that runs right after the unlock already queues a hand-over,
    // and a later failure counts as a loss.
    if (!failure)
        m_running = true;
    pa_threaded_mainloop_unlock(m_loop);
    // _close takes the lock itself, so it is called only after the unlock.
    if (failure)
        _close();
    return failure;
}

// Returns false only on timeout; the caller must still check which state was reached, because
// `ready` is also true for a failed state. The lock is released around each 5 ms sleep so the loop
// thread can process events and change the state.
bool PulseCapture::_waitFor(const std::function<bool()> &ready)
{
    // Called with the main loop locked; the state callbacks signal it.
    const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pa_threaded_mainloop_unlock(m_loop);
        // The loop's own wait has no time-out: poll briefly instead.
        QThread::msleep(5);
        pa_threaded_mainloop_lock(m_loop);
    }
    return true;
}

QByteArray PulseCapture::stop()
{
    if (m_loop && m_stream) {
        pa_threaded_mainloop_lock(m_loop);
        // Cleared before the final read so _readAvailable only appends and queues nothing; a
        // hand-over queued earlier may still run later, finds m_pending emptied by _takePending,
        // and emits nothing.
        m_running = false;
        _readAvailable(); // what the server already holds belongs to the recording
        pa_threaded_mainloop_unlock(m_loop);
    }
    // Closed before taking, so no read callback can add data after the take.
    _close();
    return _takePending();
}

// Callbacks are cleared before each disconnect so the resulting state changes never reach _fail.
// The stream is released before its context, and the lock is released before the loop is stopped.
// Each pointer is nulled, so repeated calls do nothing.
void PulseCapture::_close()
{
    if (m_loop) {
        pa_threaded_mainloop_lock(m_loop);
        m_running = false;
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

void PulseCapture::_onContextState(pa_context *context, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // Only bad states matter here; the connecting states and READY are left to start's polling.
    if (!PA_CONTEXT_IS_GOOD(state))
        capture->_fail(QStringLiteral("The sound server went away: ") + errorText(context));
}

void PulseCapture::_onStreamState(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state))
        capture->_fail(QStringLiteral("The microphone went away: ") +
                       errorText(pa_stream_get_context(stream)));
}

void PulseCapture::_onRead(pa_stream *, size_t, void *self)
{
    // Like every callback of this loop, it runs on the loop thread with the lock held, which
    // _readAvailable relies on.
    static_cast<PulseCapture *>(self)->_readAvailable();
}

void PulseCapture::_readAvailable()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    // Fragments are collected locally first, so the mutex is taken once per call rather than once
    // per fragment.
    QByteArray taken;
    while (pa_stream_readable_size(m_stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        // A peek error or an empty peek ends the loop, keeping what was already taken.
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            break;
        // A hole is time in which the source gave nothing (a resuming or
        // idle device): it stays as silence, so that what follows keeps its
        // place after the press.
        if (data)
            taken.append(static_cast<const char *>(data), qsizetype(bytes));
        else
            taken.append(qsizetype(bytes), '\0');
        // Dropped only after copying, since the peeked data belongs to the stream until this call.
        pa_stream_drop(m_stream);
    }
    if (taken.isEmpty())
        return;
    QMutexLocker locker(&m_pendingLock);
    m_pending += taken;
    // While a hand-over is queued, new data only extends m_pending and the queued call takes all
    // of it. When capture is not running, nothing is queued and stop collects the data.
    if (m_handOverQueued || !m_running)
        return;
    m_handOverQueued = true;
    QMetaObject::invokeMethod(this, &PulseCapture::_handOver, Qt::QueuedConnection);
}

void PulseCapture::_fail(const QString &reason)
{
    // Signalled from the server's thread; only a capture that was running is lost.
    if (!m_running)
        return;
    // Cleared before queueing, so only the first failure of a capture is reported and later reads
    // stop queueing hand-overs.
    m_running = false;
    QMetaObject::invokeMethod(
        this, [this, reason] { _reportLoss(reason); }, Qt::QueuedConnection);
}

QByteArray PulseCapture::_takePending()
{
    QMutexLocker locker(&m_pendingLock);
    // Reset under the same lock as the take, so data arriving after this point queues a fresh
    // hand-over.
    m_handOverQueued = false;
    return std::exchange(m_pending, QByteArray());
}

void PulseCapture::_handOver()
{
    const QByteArray pcm = _takePending();
    if (!pcm.isEmpty())
        emit audio(pcm);
}

void PulseCapture::_reportLoss(const QString &reason)
{
    // The remaining audio is emitted before lost, so receivers get everything that arrived before
    // the loss first.
    _handOver();
    emit lost(reason);
}
