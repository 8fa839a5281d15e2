/*
 * Exposes the active colour scheme to QML as read-only properties. Every colour getter goes
 * through scheme(), which picks the light or dark scheme from dark() at each read, so no colour is
 * cached in the object. The mode comes from a registry subscription and the desktop preference
 * from DesktopAppearance. Both end in the single changed signal, which is the NOTIFY for every
 * property except seed. The DesktopAppearance is held by reference, so it must outlive this
 * object.
 */
#pragma once

#include "shared/registry/registry.h"
#include "shared/theme/app_theme.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// A forward declaration is enough here, because the class stores only a reference.
class DesktopAppearance;

// The theme a window shows: the settings' mode, and for "system" the
// desktop's light or dark preference.
class ThemeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for each window")
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    // The current scheme's colour roles.
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)

public:
    ThemeViewModel(Registry &registry, DesktopAppearance &desktop, QObject *parent = nullptr);

    // True for dark mode, or for system mode when the desktop prefers dark; light mode always
    // gives false.
    bool dark() const;
    // The seed never changes, hence CONSTANT; both schemes are built from it.
    QColor seed() const { return AppTheme::seed; }
    // Returns a reference to a function-local static scheme, so the reference stays valid. The
    // choice is remade on every call, so a mode change shows at the next read.
    const ColorScheme &scheme() const { return dark() ? AppTheme::dark() : AppTheme::light(); }
    QColor primary() const { return scheme().primary; }
    QColor onPrimary() const { return scheme().onPrimary; }
    QColor primaryContainer() const { return scheme().primaryContainer; }
    QColor onPrimaryContainer() const { return scheme().onPrimaryContainer; }
    QColor secondary() const { return scheme().secondary; }
    QColor onSecondary() const { return scheme().onSecondary; }
    QColor secondaryContainer() const { return scheme().secondaryContainer; }
    QColor onSecondaryContainer() const { return scheme().onSecondaryContainer; }
    QColor tertiary() const { return scheme().tertiary; }
    QColor onTertiary() const { return scheme().onTertiary; }
    QColor error() const { return scheme().error; }
    QColor onError() const { return scheme().onError; }
    QColor errorContainer() const { return scheme().errorContainer; }
    QColor onErrorContainer() const { return scheme().onErrorContainer; }
    QColor background() const { return scheme().background; }
    QColor onBackground() const { return scheme().onBackground; }
    QColor surface() const { return scheme().surface; }
    QColor onSurface() const { return scheme().onSurface; }
    QColor surfaceVariant() const { return scheme().surfaceVariant; }
    QColor onSurfaceVariant() const { return scheme().onSurfaceVariant; }
    QColor outline() const { return scheme().outline; }
    QColor outlineVariant() const { return scheme().outlineVariant; }
    QColor inverseSurface() const { return scheme().inverseSurface; }
    QColor onInverseSurface() const { return scheme().onInverseSurface; }

signals:
    // Emitted on any mode or desktop change, even when dark() keeps its value, so QML rereads
    // every colour property.
    void changed();

private:
    // Queried by dark() on each read rather than cached.
    DesktopAppearance &m_desktop;
    // Stays system until the registry listener stores a mode.
    ThemeMode m_mode = ThemeMode::system;
    ListenerHandle m_subscription;
};
