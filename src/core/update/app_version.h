#pragma once

#include <QString>

// The running application's version as the host reports it.
struct AppVersion {
    QString version = QStringLiteral("Unknown");
    QString buildNumber = QStringLiteral("Unknown");

    // "<version> (<buildNumber>)"; also the text form.
    QString displayString() const;
    QString toString() const { return displayString(); }

    bool operator==(const AppVersion &) const = default;
};
