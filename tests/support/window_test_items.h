#pragma once

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>

// Where a window test keeps its screenshots: the harness's artifact folder
// (kept with the logs in CI), else the temporary folder.
inline QString artifactPath(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// The first visible item of that object name below `root`, through the visual
// tree: a repeater's items have no object parent, so findChild misses them.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The first visible item below `root` whose property has that value: for
// Qt's own dialogs, whose rows and buttons carry no object names of ours.
inline QQuickItem *findItemWith(QQuickItem *root, const char *property, const QString &value)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->property(property).toString() == value)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItemWith(child, property, value))
            return found;
    }
    return nullptr;
}

// Whether `item` is past any opening transition: fully opaque and at full
// size, itself and every item it sits in (a popup fades and grows in).
inline bool shownWhole(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() < 1.0 || item->scale() != 1.0)
            return false;
    }
    return true;
}

// Waits for `window` to draw a frame from now on, so that a screenshot taken
// after shows what the items now say.
inline bool nextFrame(QQuickWindow *window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(5000);
}
