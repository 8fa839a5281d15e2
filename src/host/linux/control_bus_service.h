#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

// Names of the session-bus service through which desktop shortcuts, scripts
// and `quillet toggle|start|stop|cancel|status` drive a running Quillet.
namespace ControlBus {
inline const QString serviceName = QStringLiteral("io.github.quillet.Quillet");
inline const QString objectPath = QStringLiteral("/io/github/quillet/Quillet");
inline const QString interfaceName = QStringLiteral("io.github.quillet.Quillet");
} // namespace ControlBus

// The running instance on the user's session bus: it owns the well-known
// name (one instance per session) and answers Toggle, Start, Stop, Cancel,
// Status and Activate, each through a handler the application sets. Calls
// take no arguments: nothing a caller sends can name a file or text to type.
// A caller whose user is not ours is refused, whatever the bus lets through.
class ControlBusService
    : public QObject
    , protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.quillet.Quillet")

public:
    enum class Claim {
        claimed,        // this process is the instance
        alreadyRunning, // another process owns the name
        noBus,          // no session bus: Quillet runs without the service
    };

    struct Handlers {
        std::function<void()> toggle;
        std::function<void()> start;
        std::function<void()> stop;
        std::function<void()> cancel;
        // Brings the main window to the front.
        std::function<void()> activate;
        // "idle", "recording" or "processing".
        std::function<QString()> status;
    };

    explicit ControlBusService(QObject *parent = nullptr);
    ~ControlBusService() override;

    // Exports the object and takes the name, once.
    Claim claim();
    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // Sends StateChanged when `status` differs from the last one published.
    void publishStatus(const QString &status);

public slots:
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Start();
    Q_SCRIPTABLE void Stop();
    Q_SCRIPTABLE void Cancel();
    Q_SCRIPTABLE void Activate();
    Q_SCRIPTABLE QString Status();

signals:
    Q_SCRIPTABLE void StateChanged(const QString &status);
    // Toggle or Start arrived (not sent on the bus): the microphone may open now.
    void startMayFollow();

private:
    // False (with an error reply sent) for a caller of another user.
    bool _callerAllowed();
    void _run(const char *name, const std::function<void()> &handler, bool mayStart = false);

    Handlers m_handlers;
    QString m_published = QStringLiteral("idle");
    bool m_claimed = false;
};
