#pragma once

#include "shared/utils/app_exception.h"

#include <QCoro/QCoroTask>
#include <QString>

// A failure to paste or copy text.
class TextOutputException : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("TextOutputException"); }
};

// Puts a transcript where the user wants it: pasted into the focused
// application, or on the clipboard when pasting is not possible.
class TextOutputService {
public:
    virtual ~TextOutputService() = default;

    // Whether the simulated paste is permitted.
    virtual QCoro::Task<bool> hasPermissions() = 0;
    // True when pasted, or copied to the clipboard instead.
    virtual QCoro::Task<bool> pasteText(QString text) = 0;
    virtual QCoro::Task<bool> copyToClipboard(QString text) = 0;
    // Every operation fails with StateError afterwards.
    virtual void dispose() = 0;
};
