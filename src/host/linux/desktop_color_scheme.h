#pragma once

#include <QDBusVariant>
#include <QObject>

// The desktop's light or dark preference, as the freedesktop settings portal
// reports it ("org.freedesktop.appearance" "color-scheme": 1 prefers dark).
// Without a portal (no session bus, an older desktop) the preference is light.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    explicit DesktopColorScheme(QObject *parent = nullptr);

    bool prefersDark() const { return m_prefersDark; }
    // For a desktop that told us by other means, and for tests.
    void setPrefersDark(bool prefersDark);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool m_prefersDark = false;
};
