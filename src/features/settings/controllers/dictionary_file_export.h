#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

// "Save to File…" of the dictionary: the folder and file name the export
// goes to, whether it would replace a file, and why a save failed. Our own
// dialog shows it: Qt 6.4's Quick file dialog has no field for a new file's
// name, and a native one is not there on every desktop.
class DictionaryFileExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Domain page")
    // The folder as shown: the home folder written "~".
    Q_PROPERTY(QString folder READ folderText NOTIFY targetChanged)
    // The folder for the folder chooser to start in.
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY targetChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY targetChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY targetChanged)
    // A file is already at the target: the dialog asks before replacing it.
    Q_PROPERTY(bool confirmingReplace READ confirmingReplace NOTIFY confirmingReplaceChanged)
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY confirmingReplaceChanged)
    // Why the last save did not happen; empty when there is nothing to say.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static constexpr auto defaultFileName = "dictionary.json";
    // The exported text, read when a save writes.
    using Content = std::function<QByteArray()>;

    explicit DictionaryFileExport(Content content, QObject *parent = nullptr);

    // The user's Documents folder when it exists, else the home folder.
    static QString defaultFolder();
    // The file a typed name stands for in `folder`: trimmed, with ".json"
    // added when it has no extension. Throws AppException with a message for
    // the user when the name is empty or not a plain file name.
    static QString targetPath(const QString &folder, const QString &fileName);

    QString folder() const { return m_folder; }
    QString folderText() const;
    QUrl folderUrl() const { return QUrl::fromLocalFile(m_folder); }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    bool canSave() const { return !m_fileName.trimmed().isEmpty(); }
    bool confirmingReplace() const { return m_replacing.has_value(); }
    QString replaceQuestion() const;
    QString error() const { return m_error; }

    // As the dialog opens: the default name, the folder of the last save
    // (the default one at first), nothing to say.
    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseFolder(const QUrl &folder);
    // Writes the file, unless it is there already: then it asks first.
    Q_INVOKABLE void save();
    Q_INVOKABLE void replace();
    Q_INVOKABLE void keepExisting();

signals:
    void targetChanged();
    void confirmingReplaceChanged();
    void errorChanged();
    // Written in full; the dialog closes.
    void saved(const QString &path);

private:
    void _write(const QString &path);
    void _setError(const QString &error);
    void _setReplacing(const std::optional<QString> &path);

    Content m_content;
    QString m_folder;
    QString m_fileName;
    std::optional<QString> m_lastFolder;
    // The path waiting for the user to allow replacing it.
    std::optional<QString> m_replacing;
    QString m_error;
};
