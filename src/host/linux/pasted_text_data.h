#pragma once

#include <QMimeData>
#include <QString>

// The text put on the clipboard for one paste, marked so that clipboard
// managers (Klipper, and the others that honour the same hint) leave it out
// of their history. It notes when another application reads the text after
// arm(): on X11 a paste always reads it from us, so that read is the
// confirmation that the paste reached an application.
class PastedTextData : public QMimeData {
    Q_OBJECT

public:
    static constexpr char secretHintFormat[] = "x-kde-passwordManagerHint";

    explicit PastedTextData(const QString &text);

    // From now on reads of the text count (our own check before does not).
    void arm() { m_armed = true; }
    bool wasRead() const { return m_read; }

signals:
    void textRead();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    bool m_armed = false;
    mutable bool m_read = false;
};
