#pragma once

#include "core/window/desktop_service.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// What this desktop session allows, for the interface to explain: where
// global hotkeys are missing (Wayland without the GlobalShortcuts portal) the
// user binds `quillet toggle`; where text cannot be inserted it goes to the
// clipboard; a Wayland session names its insertion method.
class DesktopSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for its window")
    Q_PROPERTY(bool globalHotkeysAvailable READ globalHotkeysAvailable NOTIFY changed)
    Q_PROPERTY(bool automaticPasteAvailable READ automaticPasteAvailable NOTIFY changed)
    Q_PROPERTY(QString limitation READ limitation NOTIFY changed)
    Q_PROPERTY(QString insertionMethod READ insertionMethod NOTIFY changed)

public:
    explicit DesktopSupport(DesktopService &desktop, QObject *parent = nullptr);

    bool globalHotkeysAvailable() const;
    bool automaticPasteAvailable() const;
    // "typed through wtype"; empty when the host does not say.
    QString insertionMethod() const;
    // Empty when everything works; otherwise one sentence for the user.
    QString limitation() const;

signals:
    // The host has answered.
    void changed();

private:
    DesktopService &m_desktop;
};
