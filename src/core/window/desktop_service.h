#pragma once

#include "core/window/desktop_appearance.h"

#include <QObject>

// What the desktop session offers the application: global hotkeys and the
// simulated paste (missing e.g. under Wayland, where transcripts go to the
// clipboard), and the light or dark preference. The answers come from the
// host after construction; until then hotkeys and paste count as available,
// so that the window says nothing rather than something wrong.
class DesktopService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool globalHotkeysAvailable() const = 0;
    virtual bool automaticPasteAvailable() const = 0;
    // How dictated text reaches applications, in the user's words; empty
    // when the host does not say.
    virtual QString insertionMethod() const { return {}; }
    virtual DesktopAppearance &appearance() = 0;

signals:
    void supportChanged();
};
