#pragma once

#include "core/whisper/dictionary/dictionary_notifier.h"
#include "core/window/inter_window_notifier.h"
#include "features/settings/controllers/dictionary_file_export.h"
#include "features/settings/providers/settings_notifier.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

// The settings window's Domain page: one card per vocabulary domain (the
// active one is the settings' selectedDomain) and the user dictionary with
// add, edit, toggle, remove, import, export and clear. Every stored change is
// announced to the main window with "settingsChanged".
class DomainPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    // One map per domain, in registry order: domainId, displayName,
    // description, icon, enhanced, active, terms (the first eight),
    // moreTerms, and the colour family's main, light and dark shades.
    Q_PROPERTY(QVariantList domains READ domains NOTIFY domainsChanged)
    Q_PROPERTY(QString activeDomainId READ activeDomainId NOTIFY domainsChanged)
    // One map per entry, in list order: term, phoneticHint, domainId
    // (empty when absent), enabled.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY entriesChanged)
    // "1 term", "<n> terms".
    Q_PROPERTY(QString countText READ countText NOTIFY entriesChanged)
    // "All Domains", then every domain but "general" by display name.
    Q_PROPERTY(QStringList domainChoices READ domainChoices CONSTANT)
    // The drop-down's choice; kept across additions.
    Q_PROPERTY(int domainChoice READ domainChoice WRITE setDomainChoice NOTIFY domainChoiceChanged)
    // An operation is under way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // "Save to File…": where the exported form is written.
    Q_PROPERTY(DictionaryFileExport *fileExport READ fileExport CONSTANT)

public:
    // Imports larger than this are refused unread.
    static constexpr qint64 maxImportBytes = 4 * 1024 * 1024;

    explicit DomainPageViewModel(Registry &registry, QObject *parent = nullptr);
    ~DomainPageViewModel() override;

    QVariantList domains() const;
    QString activeDomainId() const { return m_activeDomainId; }
    QVariantList entries() const;
    int entryCount() const { return int(m_entries.size()); }
    QString countText() const;
    QStringList domainChoices() const;
    int domainChoice() const { return m_domainChoice; }
    void setDomainChoice(int choice);
    bool busy() const { return m_pending > 0; }
    DictionaryFileExport *fileExport() { return &m_fileExport; }

    // Stores the domain and tells the main window; the active card does nothing.
    Q_INVOKABLE void activateDomain(const QString &domainId);

    // Empty (after trimming) does nothing; `termAdded` follows once stored.
    Q_INVOKABLE void addTerm(const QString &term, const QString &phoneticHint);
    // Changes the term, hint and domain choice of one entry in its place.
    Q_INVOKABLE void editEntry(const QString &term, const QString &newTerm, const QString &phoneticHint,
                               int domainChoice);
    // The drop-down index of an entry's domain (0 for all domains).
    Q_INVOKABLE int choiceOfDomain(const QString &domainId) const;
    Q_INVOKABLE void toggleEntry(const QString &term);
    Q_INVOKABLE void removeEntry(const QString &term);
    Q_INVOKABLE void clearAll();

    // Imports a pasted text; `importFinished` says how it went.
    Q_INVOKABLE void importText(const QString &text);
    // Imports a JSON file (a local file URL).
    Q_INVOKABLE void importFile(const QUrl &file);
    // The exported form of the current list.
    Q_INVOKABLE QString exportText() const;

    // Reads an import: the text as entries ready for the dictionary. A
    // missing "createdAt" is taken as now (the dialog's example has none).
    // Throws AppException with a message for the user when the text does not
    // read; nothing is changed then.
    static QString prepareImport(const QString &text);

signals:
    void domainsChanged();
    void entriesChanged();
    void domainChoiceChanged();
    void busyChanged();
    void termAdded();
    // ok: the import was stored ("Imported <n> terms"); otherwise the
    // message is the error and nothing changed.
    void importFinished(bool ok, const QString &message);
    // A transient message for the user; errors are shown in the error colour.
    void notice(const QString &message, bool isError);

private:
    std::optional<QString> _domainOfChoice(int choice) const;
    QCoro::Task<> _announceDictionaryChange();
    QCoro::Task<> _activate(QString domainId);
    QCoro::Task<> _add(QString term, std::optional<QString> hint, std::optional<QString> domain);
    QCoro::Task<> _edit(QString term, DictionaryEntry entry);
    // Toggle, remove, clear: the change, then the main window told.
    QCoro::Task<> _changeDictionary(std::function<QCoro::Task<>(DictionaryNotifier &)> change);
    QCoro::Task<> _import(QString text);
    void _begin();
    void _end();

    Registry &m_registry;
    std::shared_ptr<DictionaryNotifier> m_dictionary;
    std::shared_ptr<SettingsNotifier> m_settings;
    std::shared_ptr<InterWindowNotifier> m_mainWindow;
    QList<DictionaryEntry> m_entries;
    QString m_activeDomainId;
    int m_domainChoice = 0;
    int m_pending = 0;
    DictionaryFileExport m_fileExport;
    ListenerHandle m_dictionaryListener;
    ListenerHandle m_settingsListener;
    // Coroutines still running check it before touching this object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
