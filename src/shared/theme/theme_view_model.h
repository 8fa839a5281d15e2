#pragma once

#include "shared/registry/registry.h"
#include "shared/theme/app_theme.h"

#include <QColor>
#include <QObject>

class DesktopColorScheme;

// The theme a window shows: the settings' mode, and for "system" the
// desktop's light or dark preference.
class ThemeViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor seed READ seed CONSTANT)

public:
    ThemeViewModel(Registry &registry, DesktopColorScheme &desktop, QObject *parent = nullptr);

    bool dark() const;
    QColor seed() const { return AppTheme::seed; }

signals:
    void changed();

private:
    DesktopColorScheme &m_desktop;
    ThemeMode m_mode = ThemeMode::system;
    ListenerHandle m_subscription;
};
