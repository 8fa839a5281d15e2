#pragma once

#include <QDir>
#include <QQuickItem>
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
