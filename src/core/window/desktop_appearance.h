#pragma once

#include <QObject>

// The desktop's light or dark preference as the windows see it: light until
// someone who knows (the platform's desktop service) says otherwise.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool prefersDark() const { return m_prefersDark; }
    void setPrefersDark(bool prefersDark);

signals:
    void changed();

private:
    bool m_prefersDark = false;
};
