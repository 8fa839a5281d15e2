/*
 * Owns one view model per settings page plus the window frame, each created over the same registry
 * and exposed to QML as constant pointers. The objects are made without a Qt parent and held in
 * unique_ptrs, so their lifetime is that of these members. The destructor resets every page before
 * the frame. The constructor also forwards the audio page's missing-device note into the frame's
 * extra warnings each time the devices change.
 */
#pragma once

#include "features/settings/controllers/about_page_view_model.h"
#include "features/settings/controllers/additional_page_view_model.h"
#include "features/settings/controllers/audio_page_view_model.h"
#include "features/settings/controllers/domain_page_view_model.h"
#include "features/settings/controllers/general_page_view_model.h"
#include "features/settings/controllers/model_page_view_model.h"
#include "features/settings/controllers/settings_window_view_model.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The view models of the settings pages over one window's registry: the
// settings window's frame and pages, or the main window's settings panel.
class SettingsPageModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window that shows the settings")
    Q_PROPERTY(SettingsWindowViewModel *frame READ frame CONSTANT)
    Q_PROPERTY(GeneralPageViewModel *generalPage READ generalPage CONSTANT)
    Q_PROPERTY(AudioPageViewModel *audioPage READ audioPage CONSTANT)
    Q_PROPERTY(ModelPageViewModel *modelPage READ modelPage CONSTANT)
    Q_PROPERTY(DomainPageViewModel *domainPage READ domainPage CONSTANT)
    Q_PROPERTY(AdditionalPageViewModel *additionalPage READ additionalPage CONSTANT)
    Q_PROPERTY(AboutPageViewModel *aboutPage READ aboutPage CONSTANT)

public:
    explicit SettingsPageModels(Registry &registry, QObject *parent = nullptr);
    // Resets the pages one by one and the frame last, so a page finishing work while being
    // destroyed still finds the frame.
    ~SettingsPageModels() override;

    // Non-owning pointers, valid until the destructor resets the member.
    SettingsWindowViewModel *frame() const { return m_frame.get(); }
    GeneralPageViewModel *generalPage() const { return m_generalPage.get(); }
    AudioPageViewModel *audioPage() const { return m_audioPage.get(); }
    ModelPageViewModel *modelPage() const { return m_modelPage.get(); }
    DomainPageViewModel *domainPage() const { return m_domainPage.get(); }
    AdditionalPageViewModel *additionalPage() const { return m_additionalPage.get(); }
    AboutPageViewModel *aboutPage() const { return m_aboutPage.get(); }

private:
    // Declared first, so the frame is built before the pages and exists when the constructor
    // connects the audio page to it.
    std::unique_ptr<SettingsWindowViewModel> m_frame;
    std::unique_ptr<GeneralPageViewModel> m_generalPage;
    std::unique_ptr<AudioPageViewModel> m_audioPage;
    // Building this page starts its preparation view model, so constructing this object starts it
    // as well.
    std::unique_ptr<ModelPageViewModel> m_modelPage;
    std::unique_ptr<DomainPageViewModel> m_domainPage;
    std::unique_ptr<AdditionalPageViewModel> m_additionalPage;
    std::unique_ptr<AboutPageViewModel> m_aboutPage;
};
