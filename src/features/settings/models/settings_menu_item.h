#pragma once

#include <QString>

#include <optional>

// The settings window's pages, in this order.
enum class SettingsMenuItem { overview, audio, model, transcription, additional, about };

// "overview", "audio", "model", "transcription", "additional", "about": what
// identifies a page in the page area.
QString settingsPageKey(SettingsMenuItem item);

// The page an initial page name asks for (compared lower-cased): "general"
// and "overview", "audio", "model", "transcription", "hotkey", "appearance",
// "advanced" and "additional", "about"; none for anything else.
std::optional<SettingsMenuItem> settingsMenuItemForName(const QString &name);
