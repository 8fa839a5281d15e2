#pragma once

#include "core/window/desktop_service.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// What this desktop session allows, for the interface to explain: without an
// X11 connection (Wayland) there are no global hotkeys and no automatic paste,
// and transcripts go to the clipboard.
class DesktopSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for its window")
    Q_PROPERTY(bool globalHotkeysAvailable READ globalHotkeysAvailable NOTIFY changed)
    Q_PROPERTY(bool automaticPasteAvailable READ automaticPasteAvailable NOTIFY changed)
    Q_PROPERTY(QString limitation READ limitation NOTIFY changed)

public:
    explicit DesktopSupport(DesktopService &desktop, QObject *parent = nullptr);

    bool globalHotkeysAvailable() const;
    bool automaticPasteAvailable() const;
    // Empty when everything works; otherwise one sentence for the user.
    QString limitation() const;

signals:
    // The host has answered.
    void changed();

private:
    DesktopService &m_desktop;
};
