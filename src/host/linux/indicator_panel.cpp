#include "indicator_panel.h"

#include "x11_session.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/hotkey_format.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// The Qt X11 plugin's flag for _NET_WM_WINDOW_TYPE_NOTIFICATION.
constexpr int xcbNotificationWindowType = 0x000800;

} // namespace

IndicatorPanel::IndicatorPanel(QObject *parent)
    : QObject(parent)
    , m_bars(barCount, 0.0)
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &IndicatorPanel::_updateElapsed);
    m_messageTimeout.setSingleShot(true);
    m_messageTimeout.setInterval(messageMs);
    connect(&m_messageTimeout, &QTimer::timeout, this, [this] {
        m_notice = false;
        hide();
    });
}

IndicatorPanel::~IndicatorPanel()
{
    delete m_window.data();
}

bool IndicatorPanel::_build()
{
    if (m_window)
        return true;
    m_engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(
        m_engine.get(), QUrl(QStringLiteral("qrc:/qt-project.org/imports/Quillet/Host/IndicatorPanel.qml")));
    QObject *built = component.createWithInitialProperties(
        {{QStringLiteral("indicator"), QVariant::fromValue<QObject *>(this)}});
    m_window = qobject_cast<QQuickWindow *>(built);
    if (!m_window) {
        AppLogger::error(QStringLiteral("The floating indicator could not be built: ") +
                         component.errorString());
        delete built;
        return false;
    }
    // X11: announce a notification window (the Qt X11 plugin reads this
    // property when it creates the window). Window managers keep those above
    // others and never focus them; as a plain tool window, some desktops
    // would hide the panel whenever this application is not the active one,
    // which it never is while dictating. Ignored elsewhere.
    m_window->setProperty("_q_xcb_wm_window_type", xcbNotificationWindowType);
    return true;
}

bool IndicatorPanel::_place()
{
    // Wayland lets no client place a window above others without the focus
    // (that takes a shell extension Qt does not speak): a panel there would
    // be a normal window that takes the focus from the application the text
    // is for. The tray and the main window show the dictation instead.
    if (X11Session::isWaylandPlatform()) {
        static bool said = false;
        if (!said)
            AppLogger::info(
                QStringLiteral("Floating indicator not shown: a Wayland session cannot show it without "
                               "taking the focus"));
        said = true;
        return false;
    }
    if (!_build())
        return false;
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    m_window->setScreen(screen);
    m_window->setPosition(area.x() + (area.width() - m_window->width()) / 2, area.y() + topMargin);
    m_window->show();
    return true;
}

void IndicatorPanel::_setPhase(Phase phase, const QString &message)
{
    if (phase == m_phase && message == m_message)
        return;
    m_phase = phase;
    m_message = message;
    emit phaseChanged();
}

void IndicatorPanel::_restartClock()
{
    m_shownFor.start();
    _updateElapsed();
    m_clock.start();
}

bool IndicatorPanel::showTopCenter()
{
    const bool wasRecording = isVisible() && m_phase == Phase::Recording;
    m_messageTimeout.stop();
    m_notice = false; // the next dictation replaces it
    if (!wasRecording) {
        m_bars = QList<qreal>(barCount, 0.0);
        emit barsChanged();
        _setPhase(Phase::Recording);
        _restartClock();
    }
    return _place();
}

bool IndicatorPanel::showTranscribing()
{
    if (!isVisible() || m_phase == Phase::Message)
        return false;
    if (m_phase != Phase::Transcribing) {
        _setPhase(Phase::Transcribing);
        _restartClock();
    }
    return true;
}

bool IndicatorPanel::showMessage(const QString &message)
{
    return _showMessage(message, false);
}

bool IndicatorPanel::showNotice(const QString &text)
{
    return _showMessage(text, true);
}

bool IndicatorPanel::_showMessage(const QString &message, bool notice)
{
    m_clock.stop();
    const bool wasNotice = m_notice;
    m_notice = notice;
    _setPhase(Phase::Message, message);
    if (wasNotice != notice)
        emit phaseChanged();
    if (!_place()) {
        m_notice = false;
        return false;
    }
    m_messageTimeout.start(notice ? noticeMs : messageMs);
    return true;
}

void IndicatorPanel::hide()
{
    m_clock.stop();
    // A notice tells what to do about a dictation that has ended: the end of
    // that dictation does not take it away before the user has read it.
    if (m_notice && m_messageTimeout.isActive())
        return;
    m_messageTimeout.stop();
    if (m_window)
        m_window->hide();
}

QString IndicatorPanel::title() const
{
    switch (m_phase) {
    case Phase::Recording:
        return QStringLiteral("Quillet recording");
    case Phase::Transcribing:
        return QStringLiteral("Quillet transcribing");
    case Phase::Message:
        return QStringLiteral("Quillet: ") + m_message;
    }
    return {};
}

bool IndicatorPanel::isVisible() const
{
    return m_window && m_window->isVisible();
}

void IndicatorPanel::setHotkey(const QString &hotkey)
{
    const QString text = HotkeyFormat::formatHotkeyForDisplay(hotkey);
    if (text == m_hotkeyText)
        return;
    m_hotkeyText = text;
    emit hotkeyTextChanged();
}

qreal IndicatorPanel::barHeight(double level)
{
    if (!std::isfinite(level) || level <= 0)
        return 0;
    return std::min(1.0, std::sqrt(level) * 1.6);
}

void IndicatorPanel::addLevels(const QList<double> &levels)
{
    if (levels.isEmpty())
        return;
    for (double level : levels)
        m_bars.append(barHeight(level));
    m_bars = m_bars.mid(m_bars.size() - barCount);
    emit barsChanged();
}

QString IndicatorPanel::formatElapsed(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

void IndicatorPanel::_updateElapsed()
{
    const QString text = formatElapsed(m_shownFor.isValid() ? m_shownFor.elapsed() / 1000 : 0);
    if (text == m_elapsedText)
        return;
    m_elapsedText = text;
    emit elapsedTextChanged();
}

void IndicatorPanel::click()
{
    emit clicked();
}
