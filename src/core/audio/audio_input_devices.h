#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// One input device of the sound server, as the settings list it.
struct AudioInputDevice {
    QString id;
    QString description;

    bool operator==(const AudioInputDevice &) const = default;
};

// The inputs a recording can be made from. Separate from the recorder: the
// settings window lists inputs without taking over the recorder's channel.
class AudioInputDevices {
public:
    virtual ~AudioInputDevices() = default;

    // The system's default input first; empty when there is none or the host
    // cannot tell (logged). Never fails.
    virtual QCoro::Task<QList<AudioInputDevice>> listInputDevices() = 0;
};
