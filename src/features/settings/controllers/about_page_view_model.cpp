/*
 * Produces the display texts for the About page and dialog from registry entries: version, last
 * update check, whether a check may start, the median stop-to-text time and the recogniser's
 * compute device. Every property is computed on each read and refreshed through the single changed
 * signal. That signal is raised by registry listeners, by finished checks and by the device probe.
 * Update listeners attach on the first read of an update text, and the device probe is scheduled
 * on the first technology read. Each coroutine holds the shared alive flag, which the destructor
 * clears, so none touches members after the object is gone.
 */
#include "about_page_view_model.h"

#include "core/update/update_providers.h"
#include "core/whisper/ffi/whisper_ffi.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/utils/app_logger.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Adds an s unless the count is exactly 1: (1, "hour") gives "1 hour ago", (3, "day") gives "3
// days ago".
QString counted(qint64 count, const char *unit)
{
    return QStringLiteral("%1 %2%3 ago")
        .arg(count)
        .arg(QLatin1String(unit), count == 1 ? QString() : QStringLiteral("s"));
}

// What the recogniser runs on, asked once per process: it loads the libraries.
QCoro::Task<std::optional<WhisperFFI::ComputeDevice>> computeDevice()
{
    // The static future starts the query on a thread pool at the first call; later calls copy and
    // await that same future, so the query runs once.
    static const QFuture<std::optional<WhisperFFI::ComputeDevice>> asked =
        QtConcurrent::run([] { return WhisperFFI::recognitionDevice(); });
    QFuture<std::optional<WhisperFFI::ComputeDevice>> waiting = asked;
    co_return co_await waiting;
}

// Privacy and Readme both map to the README resource; documentText later cuts Privacy down to its
// privacy section.
QString documentPath(AboutPageViewModel::Document document)
{
    switch (document) {
    case AboutPageViewModel::Document::Licenses:
        return QStringLiteral(":/quillet/documents/THIRD_PARTY_LICENSES.md");
    case AboutPageViewModel::Document::Privacy:
    case AboutPageViewModel::Document::Readme:
        break;
    }
    return QStringLiteral(":/quillet/documents/README.md");
}

} // namespace

AboutPageViewModel::AboutPageViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_latencies(registry.read(dictationLatencyStoreProvider))
{
    // Any settings change raises changed, since appVersion is read from the settings state.
    m_settingsListener = registry.listen<SettingsState>(
        settingsNotifierProvider, [this](const auto &, const auto &) { emit changed(); });
    // A snapshot taken now; only refresh reads the store again.
    m_latencyValues = m_latencies->latencies();
}

void AboutPageViewModel::_watchUpdates() const
{
    // The getters are const, so the flag and the listener handles are mutable; the flag stops the
    // listeners from being attached twice.
    if (m_watchingUpdates)
        return;
    m_watchingUpdates = true;
    // The const_cast lets the listener lambda raise the non-const signal.
    auto *self = const_cast<AboutPageViewModel *>(this);
    const auto notify = [self](const auto &, const auto &) { emit self->changed(); };
    m_versionListener = m_registry.listen<AsyncValue<AppVersion>>(appVersionProvider, notify);
    m_lastCheckListener =
        m_registry.listen<AsyncValue<std::optional<QDateTime>>>(lastUpdateCheckProvider, notify);
    m_canCheckListener = m_registry.listen<AsyncValue<bool>>(canCheckForUpdatesProvider, notify);
}

// Clears the flag shared with running coroutines, so each returns after its await without touching
// members.
AboutPageViewModel::~AboutPageViewModel()
{
    *m_alive = false;
}

QString AboutPageViewModel::versionText() const
{
    _watchUpdates();
    const AsyncValue<AppVersion> version = m_registry.read(appVersionProvider);
    if (version.hasData())
        return version.value()->displayString();
    return version.isLoading() ? QStringLiteral("Loading...") : QStringLiteral("Unknown");
}

QString AboutPageViewModel::lastCheckText() const
{
    _watchUpdates();
    const AsyncValue<std::optional<QDateTime>> last = m_registry.read(lastUpdateCheckProvider);
    if (last.isLoading())
        return QStringLiteral("Checking...");
    // The second test looks inside the optional: data holding no date falls through to the
    // package-manager or never-checked text.
    if (last.hasData() && *last.value())
        return QStringLiteral("Last checked ") + relativeTime(**last.value(), QDateTime::currentDateTime());
    // An install that cannot check itself is kept current by the package
    // manager that installed it: "never checked" would read as neglect.
    const AsyncValue<bool> can = m_registry.read(canCheckForUpdatesProvider);
    // Only an answered false gives the package-manager text; while it is loading or has failed,
    // the never-checked text is shown.
    if (can.hasData() && !*can.value())
        return QStringLiteral("Updates come from your package manager");
    return QStringLiteral("Never checked for updates");
}

bool AboutPageViewModel::canCheck() const
{
    _watchUpdates();
    const AsyncValue<bool> can = m_registry.read(canCheckForUpdatesProvider);
    // False while a page check runs and while the capability is loading or has failed.
    return !m_checking && can.hasData() && *can.value();
}

QString AboutPageViewModel::appVersion() const
{
    return m_registry.read(settingsNotifierProvider).appVersion;
}

QString AboutPageViewModel::performanceHeadline() const
{
    // No median gives the fixed text; otherwise, for example, 1340 ms reads "1.3 s from stop to
    // text".
    const std::optional<qint64> median = DictationLatencyStore::medianOf(m_latencyValues);
    if (!median)
        return QStringLiteral("Not measured yet");
    return QStringLiteral("%1 from stop to text").arg(formatDuration(*median));
}

QString AboutPageViewModel::performanceText() const
{
    const auto count = m_latencyValues.size();
    if (count == 0)
        return QStringLiteral("After your first dictation this shows the median time from stopping a "
                              "dictation to its text arriving, measured on this computer.");
    if (count == 1)
        return QStringLiteral("The time from stopping your last dictation to its text arriving, measured "
                              "on this computer.");
    return QStringLiteral("The median time from stopping a dictation to its text arriving, over your last "
                          "%1 dictations on this computer.")
        .arg(count);
}

QString AboutPageViewModel::technologyText() const
{
    if (!m_deviceAsked) {
        m_deviceAsked = true;
        // Not from inside a binding's read: the answer may be there at once.
        auto *self = const_cast<AboutPageViewModel *>(this);
        // Scheduled only once per object; until the answer lands, the text ends in the generic "on
        // this computer.".
        QTimer::singleShot(0, self, [self] { self->_readComputeDevice(); });
    }
    const QString start =
        QStringLiteral("Uses OpenAI's Whisper model for accurate speech recognition through "
                       "whisper.cpp, ");
    if (m_device)
        return start + *m_device + QLatin1Char('.');
    if (m_deviceError)
        return start + QStringLiteral("on this computer (its compute backend could not be read: %1).")
                           .arg(*m_deviceError);
    return start + QStringLiteral("on this computer.");
}

QCoro::Task<> AboutPageViewModel::_readComputeDevice()
{
    // The flag is copied before the first await, so it outlives the object.
    const auto alive = m_alive;
    std::optional<WhisperFFI::ComputeDevice> device;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<WhisperFFI::ComputeDevice>> asking = computeDevice();
        device = co_await asking;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!*alive)
        co_return;
    if (failure) {
        AppLogger::warning(QStringLiteral("Could not read the recogniser's compute backend: ") + *failure);
        m_deviceError = failure;
    } else if (!device) {
        m_deviceError = QStringLiteral("ggml lists no device");
    } else if (device->onCpu) {
        const QString what =
            device->description.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device->description);
        m_device =
            QStringLiteral("running on this computer's CPU with ggml's %1 backend%2").arg(device->name, what);
    } else {
        m_device =
            QStringLiteral("running on %1 with ggml's %2 backend").arg(device->description, device->name);
    }
    emit changed();
}

void AboutPageViewModel::refresh()
{
    const QList<qint64> values = m_latencies->latencies();
    // Equal values emit nothing, so opening the dialog again leaves unchanged texts alone.
    if (values == m_latencyValues)
        return;
    m_latencyValues = values;
    emit changed();
}

void AboutPageViewModel::checkForUpdates()
{
    // A second request while a check runs is ignored.
    if (m_checking)
        return;
    _check();
}

QCoro::Task<> AboutPageViewModel::_check()
{
    const auto alive = m_alive;
    // Set before the first await, so canCheck turns false and checking true at once.
    m_checking = true;
    emit changed();
    std::optional<QString> failure;
    try {
        const std::shared_ptr<UpdateService> service = m_registry.read(updateServiceProvider);
        QCoro::Task<bool> checking = service->checkForUpdates();
        co_await checking;
        // The last-check entry is invalidated only after a check that returned, so lastCheckText
        // reads the new date; a thrown failure skips this and is only logged.
        if (*alive)
            m_registry.invalidate(lastUpdateCheckProvider);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!*alive)
        co_return;
    m_checking = false;
    emit changed();
    // Logged after the flag is reset, so the button is usable again even when the check failed.
    if (failure)
        AppLogger::error(QStringLiteral("Update check failed: ") + *failure);
}

void AboutPageViewModel::checkForUpdatesFromMenu()
{
    _checkFromMenu();
}

QCoro::Task<> AboutPageViewModel::_checkFromMenu()
{
    const auto alive = m_alive;
    const std::shared_ptr<UpdateService> service = m_registry.read(updateServiceProvider);
    QCoro::Task<bool> checking = service->checkForUpdates();
    // started is false when the host began no check of its own; only then does the notice explain
    // how this install is updated.
    const bool started = co_await checking;
    if (!*alive || started)
        co_return; // the host shows its own dialog
    emit updateNotice(QStringLiteral("Check for Updates"),
                      QStringLiteral("On Linux, Quillet is updated by the package manager that installed it, "
                                     "together with the rest of your system."));
}

void AboutPageViewModel::requestDialog()
{
    // Reads the latencies first, so the dialog opens with the latest times.
    refresh();
    emit dialogRequested();
}

QString AboutPageViewModel::documentTitle(Document document) const
{
    switch (document) {
    case Document::Licenses:
        return QStringLiteral("Open Source Licenses");
    case Document::Privacy:
        return QStringLiteral("Privacy Policy");
    case Document::Readme:
        break;
    }
    return QStringLiteral("Documentation");
}

QString AboutPageViewModel::documentText(Document document) const
{
    QFile file(documentPath(document));
    // A resource that cannot be opened yields a fixed message instead of an empty document.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("This document is missing from the application.");
    const QString text = QString::fromUtf8(file.readAll());
    return document == Document::Privacy ? privacySection(text) : text;
}

QString AboutPageViewModel::privacySection(const QString &markdown)
{
    // Matches a heading line of one to six hashes, whitespace and a title; the multiline option
    // makes ^ and $ match at each line.
    static const QRegularExpression heading(QStringLiteral("^(#{1,6})\\s+(.*)$"),
                                            QRegularExpression::MultilineOption);
    qsizetype start = -1;
    qsizetype level = 0;
    QRegularExpressionMatchIterator headings = heading.globalMatch(markdown);
    while (headings.hasNext()) {
        const QRegularExpressionMatch match = headings.next();
        // Until the start is found, each heading is only tested: the first whose title contains
        // privacy in any case sets the start and records its hash count as the level.
        if (start < 0) {
            if (match.captured(2).contains(QLatin1String("privacy"), Qt::CaseInsensitive)) {
                start = match.capturedStart();
                level = match.capturedLength(1);
            }
            continue;
        }
        // From then on, the first heading at the same or a shallower level ends the section: after
        // "## Privacy", a "### Data" stays inside and "## Support" ends it.
        if (match.capturedLength(1) <= level)
            return markdown.mid(start, match.capturedStart() - start).trimmed();
    }
    // Without a privacy heading the whole text comes back; a section that no heading closes runs
    // to the end.
    return start < 0 ? markdown : markdown.mid(start).trimmed();
}

QString AboutPageViewModel::relativeTime(const QDateTime &then, const QDateTime &now)
{
    // secsTo is negative for a time in the future, so minutes falls below 1 and the result is just
    // now.
    const qint64 seconds = then.secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes <= 59)
        return counted(minutes, "minute");
    // Each unit is whole and truncated: 90 s gives "1 minute ago", 7200 s gives "2 hours ago", 13
    // days give "1 week ago".
    const qint64 hours = seconds / 3600;
    if (hours <= 23)
        return counted(hours, "hour");
    const qint64 days = seconds / 86400;
    if (days <= 6)
        return counted(days, "day");
    return counted(days / 7, "week");
}

QString AboutPageViewModel::formatDuration(qint64 milliseconds)
{
    // Below a second the value is whole milliseconds; otherwise it is seconds with one decimal:
    // 999 gives "999 ms", 1340 gives "1.3 s".
    if (milliseconds < 1000)
        return QStringLiteral("%1 ms").arg(milliseconds);
    return QStringLiteral("%1 s").arg(QString::number(double(milliseconds) / 1000.0, 'f', 1));
}
