/*
 * Builds the tray icon and its menu for a MenuBarHost, then keeps them current. The menu holds
 * three disabled info lines, a hidden hotkey-fix action and one action per command table entry.
 * Every action that sends a command has that command's wire name as its object name, so action()
 * can find it, and a click sends the command through the host. _refresh runs at construction and
 * on each stateChanged: it rewrites the lines, enables or disables start, stop and settings, and
 * redraws the icon only when the status changes. The host's tray-shown query calls back into this
 * object until the destructor clears it.
 */
#include "tray_menu.h"

#include "host/linux/tray_icon_image.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/hotkey_format.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

struct StatusWord {
    const char *word;
    const char *text;
};

// Maps status words to display text. statusText shows the raw word for any word not listed here.
constexpr StatusWord statusWords[] = {
    {"idle", "Idle"},
    {"recording", "Recording"},
    // From the stop until the text has landed.
    {"processing", "Transcribing"},
    {"error", "Error"},
};

} // namespace

using MenuBarChannel::Command;

const TrayMenu::Entry TrayMenu::commands[commandCount] = {
    {Command::onShowWindow, "Open Quillet"},
    {Command::onStartRecording, "Start Recording"},
    {Command::onStopRecording, "Stop Recording"},
    {Command::onLiveRecording, "Live Recording…"},
    {Command::onTranscribeFile, "Transcribe File…"},
    {Command::onOpenSettings, "Settings…"},
    {Command::onCheckForUpdates, "Check for Updates…"},
    {Command::onOpenAbout, "About Quillet"},
    {Command::onRequestQuit, "Quit Quillet"},
};

TrayMenu::TrayMenu(MenuBarHost &menuBar, QObject *parent)
    : QObject(parent)
    , m_menuBar(menuBar)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>())
{
    // _build must come before _refresh, which writes to the info lines and looks up actions by
    // name.
    _build();
    _refresh();
    // The lambda captures this, which is why the destructor resets the query before the object
    // goes.
    m_menuBar.setTrayShownQuery(
        [this] { return QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible(); });
    connect(&m_menuBar, &MenuBarHost::stateChanged, this, &TrayMenu::_refresh);
    m_icon->setContextMenu(m_menu.get());
    // Disabled commands say why.
    m_menu->setToolTipsVisible(true);
    // A left click opens the menu as well: the icon has nothing else to do.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is the plain left click. Other activation reasons are left to the
                // context menu.
                if (reason == QSystemTrayIcon::Trigger)
                    m_menu->popup(QCursor::pos());
            });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon->show();
        return;
    }
    // With no tray, the icon is still shown on xcb, which the following lines handle. On other
    // platforms it stays hidden, and the tray-shown query then reports false.
    AppLogger::warning(QStringLiteral("No system tray on this desktop: the status-bar menu is not shown"));
    // On X11 a tray that starts later still takes the icon.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_icon->show();
}

TrayMenu::~TrayMenu()
{
    // Cleared first so the host can no longer reach this object through the captured pointer.
    m_menuBar.setTrayShownQuery(nullptr);
    m_icon->hide();
}

void TrayMenu::_build()
{
    m_status = m_menu->addAction(QString());
    m_model = m_menu->addAction(QString());
    m_hotkey = m_menu->addAction(QString());
    // Disabled so these lines show text but cannot be clicked.
    for (QAction *line : {m_status, m_model, m_hotkey})
        line->setEnabled(false);
    m_chooseHotkey = m_menu->addAction(QStringLiteral("Choose Another Hotkey…"));
    // Named like the command entries so action() finds it the same way.
    m_chooseHotkey->setObjectName(ChannelContract::wireName(Command::onOpenHotkeySettings));
    m_chooseHotkey->setVisible(false);
    connect(m_chooseHotkey, &QAction::triggered, this,
            [this] { m_menuBar.sendCommand(Command::onOpenHotkeySettings); });
    for (int i = 0; i < commandCount; ++i) {
        const Command command = commands[i].command;
        // Window, recording, files, windows, quit: one group each.
        if (i == 0 || i == 1 || i == 5 || i == 8)
            m_menu->addSeparator();
        QAction *action = m_menu->addAction(QString::fromUtf8(commands[i].label));
        action->setObjectName(ChannelContract::wireName(command));
        // command is captured by value, so each lambda keeps its own entry's command.
        connect(action, &QAction::triggered, this, [this, command] { m_menuBar.sendCommand(command); });
    }
}

QAction *TrayMenu::action(const QString &method) const
{
    // Searches only direct children of the menu. Returns null when no action carries that name.
    return m_menu->findChild<QAction *>(method, Qt::FindDirectChildrenOnly);
}

QString TrayMenu::statusText(const std::optional<QString> &status)
{
    // A missing status counts as idle, so an empty state reads "Status: Idle".
    const QString word = status.value_or(QStringLiteral("idle"));
    for (const StatusWord &entry : statusWords) {
        if (word == QLatin1String(entry.word))
            return QStringLiteral("Status: ") + QLatin1String(entry.text);
    }
    // An unlisted word such as "paused" is shown as it is: "Status: paused".
    return QStringLiteral("Status: ") + word;
}

QString TrayMenu::modelText(const std::optional<bool> &loaded, const std::optional<QString> &modelName)
{
    // A missing loaded flag counts as not loaded, whatever name is set.
    if (!loaded.value_or(false))
        return QStringLiteral("Model: not loaded");
    if (!modelName || modelName->isEmpty())
        return QStringLiteral("Model: loaded");
    return QStringLiteral("Model: ") + *modelName;
}

QString TrayMenu::hotkeyText(const std::optional<QString> &hotkey, const std::optional<QString> &problem)
{
    if (!hotkey || hotkey->isEmpty())
        return QStringLiteral("Hotkey: not set");
    const QString shown = QStringLiteral("Hotkey: ") + HotkeyFormat::formatHotkeyForDisplay(*hotkey);
    if (!problem)
        return shown;
    // With problem "grab failed" the line reads "Hotkey: <formatted key> (not active: grab
    // failed)".
    return shown + QStringLiteral(" (not active: %1)").arg(*problem);
}

void TrayMenu::_refresh()
{
    const MenuBarHostState &state = m_menuBar.state();
    // Same idle default as statusText, so the enable rules and the icon use the word the status
    // line shows.
    const QString status = state.status.value_or(QStringLiteral("idle"));
    m_status->setText(statusText(state.status));
    m_model->setText(modelText(state.modelLoaded, state.modelName));
    m_hotkey->setText(hotkeyText(state.hotkey, state.hotkeyProblem));
    // The fix action is shown whenever a problem is set, even while the hotkey line says "not
    // set".
    m_chooseHotkey->setVisible(state.hotkeyProblem.has_value());

    const bool recording = status == QLatin1String("recording");
    const bool busy = recording || status == QLatin1String("processing");
    // A dictation without a model could not be transcribed.
    const bool modelLoaded = state.modelLoaded.value_or(false);
    QAction *start = action(ChannelContract::wireName(Command::onStartRecording));
    // Start needs both no recording or processing and a loaded model. For example, status "error"
    // with a model loaded leaves Start enabled.
    start->setEnabled(!busy && modelLoaded);
    start->setToolTip(modelLoaded ? QString() : QStringLiteral("No model loaded"));
    // Stop is enabled only while recording, not during processing.
    action(ChannelContract::wireName(Command::onStopRecording))->setEnabled(recording);
    // As the window's gear: no settings change under a running dictation.
    QAction *settings = action(ChannelContract::wireName(Command::onOpenSettings));
    settings->setEnabled(!busy);
    settings->setToolTip(busy ? QStringLiteral("Settings disabled during recording") : QString());

    // Redraws only on a new status, or when no icon has been set yet, so the six pixmaps are not
    // rebuilt on every state change.
    if (status != m_iconStatus || m_icon->icon().isNull()) {
        m_iconStatus = status;
        m_icon->setIcon(TrayIconImage::forStatus(status));
    }
    // mid(8) drops the 8-character "Status: " prefix. For example, "Status: Transcribing" gives a
    // tooltip ending in "Transcribing".
    m_icon->setToolTip(QStringLiteral("Quillet — ") + statusText(state.status).mid(8));
}
