#pragma once

#include "shared/registry/state_notifier.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// Which transcript the file browser shows.
struct FileBrowserState {
    std::optional<QString> selectedFilePath;

    bool operator==(const FileBrowserState &) const = default;
};

class FileBrowserNotifier : public StateNotifier<FileBrowserState> {
public:
    FileBrowserNotifier()
        : StateNotifier<FileBrowserState>(FileBrowserState{})
    {}

    // None clears the selection; the current selection again changes nothing.
    void selectFile(std::optional<QString> path);

protected:
    bool updateShouldNotify(const FileBrowserState &previous, const FileBrowserState &next) override
    {
        return previous != next;
    }
};

// The list pane's width, as the user last dragged it.
struct ColumnWidths {
    std::optional<double> listWidth;

    bool operator==(const ColumnWidths &) const = default;
};

// Reads the width from the preferences store when built and writes every
// change back under the same key.
class ColumnWidthsNotifier : public StateNotifier<ColumnWidths> {
public:
    static constexpr auto preferencesKey = "file_browser_list_width";

    explicit ColumnWidthsNotifier(std::shared_ptr<QSettings> preferences);

    void setListWidth(double width);

private:
    std::shared_ptr<QSettings> m_preferences;
};
