#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the secondary-window entry reads from its arguments:
// "multi_window", the window id, and an argument string "<type>[:<tab>]".
struct SecondaryWindowArguments {
    int windowId = 0;                  // 0 when the id does not parse
    QString argumentString;            // empty when missing
    QString type;                      // the part before the first ":"
    std::optional<QString> initialTab; // the part after it, when there is one

    bool operator==(const SecondaryWindowArguments &) const = default;
};

bool isSecondaryWindowLaunch(const QStringList &arguments);
SecondaryWindowArguments parseSecondaryWindowArguments(const QStringList &arguments);
