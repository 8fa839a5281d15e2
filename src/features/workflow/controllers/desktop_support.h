#pragma once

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
    Q_PROPERTY(bool globalHotkeysAvailable READ globalHotkeysAvailable CONSTANT)
    Q_PROPERTY(bool automaticPasteAvailable READ automaticPasteAvailable CONSTANT)
    Q_PROPERTY(QString limitation READ limitation CONSTANT)

public:
    explicit DesktopSupport(QObject *parent = nullptr);

    bool globalHotkeysAvailable() const;
    bool automaticPasteAvailable() const;
    // Empty when everything works; otherwise one sentence for the user.
    QString limitation() const;
};
