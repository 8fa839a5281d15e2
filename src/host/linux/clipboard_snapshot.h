#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QList>
#include <QPair>
#include <QString>

class QMimeData;

// What the user had on the clipboard before a paste: every format its owner
// offered, with its bytes, so that an image, rich text or a file list comes
// back exactly as it was.
class ClipboardSnapshot {
public:
    // Reads every offered format now (one round trip per format on X11).
    static ClipboardSnapshot take(QClipboard::Mode mode = QClipboard::Clipboard);

    bool isEmpty() const { return m_formats.isEmpty(); }
    QStringList formats() const;
    // A new object holding the saved formats, for QClipboard::setMimeData.
    QMimeData *toMimeData() const;

private:
    QList<QPair<QString, QByteArray>> m_formats;
};
