#pragma once

#include "shared/registry/registry.h"

#include <QObject>

// Once the model is ready at start: the dictations that the last quit, a
// logout or a crash cut off before their text landed are transcribed and
// saved as transcripts, and the user is told, in the window and by a
// desktop notification (the window may well be hidden).
class UnfinishedDictations : public QObject {
    Q_OBJECT

public:
    explicit UnfinishedDictations(Registry &registry, QObject *parent = nullptr);

    // Runs once the model is loaded, once; later calls do nothing.
    void start();

private:
    void _run();

    Registry &m_registry;
    ListenerHandle m_modelLoaded;
    bool m_started = false;
    bool m_ran = false;
};
