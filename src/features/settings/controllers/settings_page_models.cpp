#include "settings_page_models.h"

SettingsPageModels::SettingsPageModels(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_frame(std::make_unique<SettingsWindowViewModel>(registry))
    , m_generalPage(std::make_unique<GeneralPageViewModel>(registry))
    , m_audioPage(std::make_unique<AudioPageViewModel>(registry))
    , m_modelPage(std::make_unique<ModelPageViewModel>(registry))
    , m_domainPage(std::make_unique<DomainPageViewModel>(registry))
    , m_additionalPage(std::make_unique<AdditionalPageViewModel>(registry))
    , m_aboutPage(std::make_unique<AboutPageViewModel>(registry))
{
    // A chosen microphone that is not connected is worth a warning on every page.
    connect(m_audioPage.get(), &AudioPageViewModel::devicesChanged, m_frame.get(), [this] {
        const QString note = m_audioPage->missingDeviceNote();
        m_frame->setExtraWarnings(note.isEmpty() ? QStringList() : QStringList{note});
    });
}

// The pages first: a model page still owing the main window a message sends
// it while the frame is there.
SettingsPageModels::~SettingsPageModels()
{
    m_aboutPage.reset();
    m_additionalPage.reset();
    m_domainPage.reset();
    m_modelPage.reset();
    m_audioPage.reset();
    m_generalPage.reset();
    m_frame.reset();
}
