/*
 * Replaces the logger's console writer with one that stores each level and block in arrival order,
 * and clears it on destruction; contains and count search those stored blocks by substring.
 */
#pragma once

#include "shared/utils/app_logger.h"

#include <QStringList>

#include <algorithm>
#include <optional>

// Collects what the application logs, for as long as it lives.
class LogCapture {
public:
    LogCapture()
    {
        AppLogger::setConsoleWriter([this](LogLevel level, const QString &block) {
            m_entries.append({level, block});
        });
    }
    ~LogCapture() { AppLogger::setConsoleWriter(nullptr); }

    // With no level given, any level matches; otherwise a block holding the text must also carry
    // exactly that level.
    bool contains(const QString &text, std::optional<LogLevel> level = std::nullopt) const
    {
        for (const auto &[entryLevel, block] : m_entries) {
            if (block.contains(text) && (!level || *level == entryLevel))
                return true;
        }
        return false;
    }
    int count(const QString &text) const
    {
        return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [&](const auto &entry) {
            return entry.second.contains(text);
        }));
    }
    void clear() { m_entries.clear(); }

private:
    QList<QPair<LogLevel, QString>> m_entries;
};
