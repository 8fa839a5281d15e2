#pragma once

#include "shared/registry/registry.h"

#include <QList>
#include <QSettings>

#include <chrono>
#include <memory>
#include <optional>

// The stop-to-text times of the last dictations that ended with their text
// delivered (pasted or copied), newest last, kept in the preferences store as
// a compact JSON array of milliseconds. The about texts show their median in
// place of a fixed speed claim.
class DictationLatencyStore {
public:
    static constexpr auto preferencesKey = "dictation_stop_to_text_ms";
    // How many of the latest dictations count.
    static constexpr int kept = 20;

    explicit DictationLatencyStore(std::shared_ptr<QSettings> preferences);

    // Appends one time and drops the oldest past `kept`; a write failure is logged.
    void record(std::chrono::milliseconds stopToText);
    // Read fresh from the store (the other window may have written); a value
    // that does not read gives an empty list.
    QList<qint64> latencies() const;
    // None when no dictation has been measured.
    std::optional<qint64> median() const { return medianOf(latencies()); }

    // The middle value; for an even count the mean of the two middle ones,
    // rounded to the nearest millisecond.
    static std::optional<qint64> medianOf(QList<qint64> values);

private:
    std::shared_ptr<QSettings> m_preferences;
};

// Over the window's preferences store.
extern const Provider<std::shared_ptr<DictationLatencyStore>> dictationLatencyStoreProvider;
