#pragma once

#include <QString>
#include <QStringList>

// The languages the recogniser can be told to transcribe, and the check of the
// stored language setting against them.

// The recogniser's 100 language codes, in the order the settings list shows them.
const QStringList &whisperLanguageCodes();

// True for "auto" or one of the codes. Case-sensitive: the stored setting is
// handed to the recogniser as is, so "EN" must not pass.
bool isValidLanguageSetting(const QString &language);
