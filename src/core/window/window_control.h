#pragma once

#include <QSize>

// Control of one top-level window: what start-up and the expanded view need.
// Failures throw (the callers log them and carry on).
class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual void setSize(QSize size) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void restore() = 0;
    virtual void leaveFullScreen() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void moveToTopLeft() = 0;
};
