/*
 * Declares the Qt Quick form of WindowControl. setWindow lets the control be built and handed out
 * before its window exists, and every override throws while no live window is set.
 */
#pragma once

#include "core/window/window_control.h"

#include <QPointer>
#include <QQuickWindow>

// WindowControl over a Qt Quick window.
class QuickWindowControl : public WindowControl {
public:
    explicit QuickWindowControl(QQuickWindow *window);

    // The main window's control exists before its window.
    void setWindow(QQuickWindow *window) { m_window = window; }

    void setSize(QSize size) override;
    void setMinimumSize(QSize size) override;
    void setResizable(bool resizable) override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isFullScreen() const override;
    void maximize() override;
    void unmaximize() override;
    void restore() override;
    void leaveFullScreen() override;
    void show() override;
    void hide() override;
    void focus() override;
    void moveToTopLeft() override;

private:
    QQuickWindow *window() const;

    // Guarded pointer: it turns null when the window is destroyed, and window() turns that into an
    // exception.
    QPointer<QQuickWindow> m_window;
};
