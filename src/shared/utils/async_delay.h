#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// Waits at least `duration` on the calling thread's event loop. Unlike a
// default (coarse) QTimer, never fires early: pauses that a sequence relies
// on, such as the one before quitting, really last that long.
QCoro::Task<> delay(std::chrono::milliseconds duration);
