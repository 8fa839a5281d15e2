#include "pasted_text_data.h"

PastedTextData::PastedTextData(const QString &text)
{
    setText(text);
    setData(QString::fromLatin1(secretHintFormat), QByteArrayLiteral("secret"));
}

QVariant PastedTextData::retrieveData(const QString &mimeType, QMetaType type) const
{
    // Asking for the hint or the list of formats is not pasting; the text is.
    if (m_armed && mimeType.startsWith(QLatin1String("text/")) && !m_read) {
        m_read = true;
        emit const_cast<PastedTextData *>(this)->textRead();
    }
    return QMimeData::retrieveData(mimeType, type);
}
