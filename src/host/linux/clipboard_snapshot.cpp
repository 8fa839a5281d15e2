/*
 * Copies every format the clipboard offers into a list of name and byte pairs, and later builds a
 * fresh QMimeData from that list so the old clipboard can be put back as it was.
 */
#include "clipboard_snapshot.h"

#include <QGuiApplication>
#include <QMimeData>

namespace {

// Formats Qt makes up itself from the real ones: saving the real ones brings
// these back too.
bool isSynthesised(const QString &format)
{
    // Only this one format is skipped; every other name is saved as its owner offered it.
    return format == QLatin1String("application/x-qt-image");
}

} // namespace

ClipboardSnapshot ClipboardSnapshot::take(QClipboard::Mode mode)
{
    ClipboardSnapshot snapshot;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(mode) : nullptr;
    if (!data)
        return snapshot;
    for (const QString &format : data->formats()) {
        if (isSynthesised(format))
            continue;
        const QByteArray bytes = data->data(format);
        // A format whose bytes come back empty is dropped, so a clipboard offering only empty
        // formats yields a snapshot that isEmpty reports as empty.
        if (!bytes.isEmpty())
            snapshot.m_formats.append({format, bytes});
    }
    return snapshot;
}

QStringList ClipboardSnapshot::formats() const
{
    QStringList names;
    for (const auto &format : m_formats)
        names.append(format.first);
    return names;
}

QMimeData *ClipboardSnapshot::toMimeData() const
{
    // The caller owns the new object until it hands it to QClipboard::setMimeData, which takes it
    // over.
    auto *data = new QMimeData;
    for (const auto &format : m_formats)
        data->setData(format.first, format.second);
    return data;
}
