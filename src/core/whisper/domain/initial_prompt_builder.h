#pragma once

#include <QString>

#include <optional>

// Composes the recogniser's initial prompt from the vocabulary domain, the
// user dictionary and the user's own prompt. Shared by dictation and file
// transcription.
namespace InitialPromptBuilder {

// Longest prompt handed to the recogniser, in UTF-16 code units.
inline constexpr int maxLength = 800;

// domainId: the effective domain (auto-detected, else the selected one).
// dictionaryPrompt: the dictionary's prompt for that domain (may be empty).
// customPrompt: the setting as stored; trimmed here.
// logPrefix: put before the truncation warning ("Upload: " for file uploads).
//
// None when the id names no domain (then not even the dictionary or the
// custom prompt is used), and for "general" when both the dictionary prompt
// and the custom prompt are empty. Otherwise the non-empty parts (domain
// prompt, dictionary prompt, custom prompt) joined by single spaces, cut to
// maxLength with the warning "Initial prompt truncated from <n> to 800 chars".
std::optional<QString> build(const QString &domainId, const QString &dictionaryPrompt,
                             const QString &customPrompt, const QString &logPrefix = QString());

} // namespace InitialPromptBuilder
