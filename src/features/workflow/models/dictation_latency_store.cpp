/*
 * Keeps the stop-to-text times of recent dictations in the preferences store as one compact JSON
 * string of milliseconds. record reads the current list, appends, trims to the last `kept` values
 * and writes it back, and medianOf reduces any such list to one figure.
 */
#include "dictation_latency_store.h"

#include "shared/providers/app_providers.h"
#include "shared/utils/app_logger.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

DictationLatencyStore::DictationLatencyStore(std::shared_ptr<QSettings> preferences)
    : m_preferences(std::move(preferences))
{}

QList<qint64> DictationLatencyStore::latencies() const
{
    // Syncing first picks up a list another process wrote since this store last read it.
    m_preferences->sync();
    const QJsonDocument document =
        QJsonDocument::fromJson(m_preferences->value(QLatin1String(preferencesKey)).toString().toUtf8());
    QList<qint64> values;
    for (const QJsonValue &value : document.array()) {
        // Entries that are not numbers or are negative are skipped; a missing or unparsable string
        // gives an empty array and so an empty list.
        if (value.isDouble() && value.toDouble() >= 0)
            values.append(qint64(value.toDouble()));
    }
    return values;
}

void DictationLatencyStore::record(std::chrono::milliseconds stopToText)
{
    QList<qint64> values = latencies();
    // A negative duration is stored as 0.
    values.append(std::max<qint64>(0, stopToText.count()));
    // The oldest values sit at the front, so removing from the front keeps the newest `kept`.
    while (values.size() > kept)
        values.removeFirst();
    QJsonArray array;
    for (qint64 value : values)
        array.append(value);
    m_preferences->setValue(QLatin1String(preferencesKey),
                            QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    m_preferences->sync();
    if (m_preferences->status() != QSettings::NoError)
        AppLogger::warning(QStringLiteral("Failed to store the dictation's stop-to-text time"));
}

std::optional<qint64> DictationLatencyStore::medianOf(QList<qint64> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // For an odd count the middle index is the median, e.g. 3 values give index 1.
    const qsizetype middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values.at(middle);
    const qint64 sum = values.at(middle - 1) + values.at(middle);
    // Adding 1 before halving rounds a .5 up: for 100, 200, 300, 401 the middle pair is 300 and
    // 401, and (701 + 1) / 2 gives 351.
    return (sum + 1) / 2;
}

const Provider<std::shared_ptr<DictationLatencyStore>> dictationLatencyStoreProvider{
    "dictationLatencyStoreProvider",
    [](Ref &ref) { return std::make_shared<DictationLatencyStore>(ref.watch(sharedPreferencesProvider)); }};
