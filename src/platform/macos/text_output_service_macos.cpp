/*
 * Implements paste and clipboard output by invoking methods on the host's text-output channel and
 * reading a Bool reply. pasteText checks permissions first, then tries pasting up to pasteAttempts
 * times, pausing retryPause only after a host error. On any unsuccessful outcome it hands the text
 * to the clipboard through _fallBackToClipboard. Every public method throws StateError once
 * dispose() has been called.
 */
#include "text_output_service_macos.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"

using TextOutputChannel::Method;
using TextOutputChannel::TextArgs;

TextOutputServiceMacOS::TextOutputServiceMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

void TextOutputServiceMacOS::_checkNotDisposed() const
{
    if (m_disposed)
        throw StateError(QStringLiteral("TextOutputService has been disposed"));
}

QCoro::Task<bool> TextOutputServiceMacOS::hasPermissions()
{
    _checkNotDisposed();
    bool granted = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(Method::hasPermissions);
        const QVariant reply = co_await asking;
        // Only a reply of type Bool that is true counts; any other reply type means permission is
        // not granted.
        granted = reply.metaType().id() == QMetaType::Bool && reply.toBool();
        AppLogger::info(QStringLiteral("Accessibility permissions: %1").arg(granted ? "true" : "false"));
    } catch (const PlatformException &platform) {
        AppLogger::error(QStringLiteral("Failed to check accessibility permissions"), platform);
        granted = false;
    }
    co_return granted;
}

QCoro::Task<bool> TextOutputServiceMacOS::pasteText(QString text)
{
    _checkNotDisposed();
    AppLogger::info(QStringLiteral("Simulating paste: %1 characters").arg(text.size()));

    bool permitted = false;
    std::optional<QString> permissionFailure;
    try {
        // hasPermissions already turns host errors into false, so this catch sees only other
        // exceptions, and it keeps their description as the cause.
        QCoro::Task<bool> asking = hasPermissions();
        permitted = co_await asking;
    } catch (...) {
        // No host at all: nothing to paste with either; the clipboard decides.
        permissionFailure = describeError(std::current_exception());
    }
    if (!permitted) {
        const QString failure = permissionFailure.value_or(
            QStringLiteral("Accessibility permissions required for paste simulation"));
        AppLogger::warning(failure);
        QCoro::Task<bool> copying = _fallBackToClipboard(text, failure, std::nullopt);
        co_return co_await copying;
    }

    const TextArgs arguments{text};
    std::optional<QString> fallbackCause; // permission denied, or not a platform error
    std::optional<PlatformException> firstPlatformError;
    // A false reply is retried at once, and a host error waits retryPause first. A permission
    // refusal or a non-host exception stops the loop and goes straight to the clipboard.
    for (int attempt = 1; attempt <= pasteAttempts; ++attempt) {
        bool retryAfterPause = false;
        try {
            QCoro::Task<QVariant> pasting = m_channel.invoke(Method::pasteText, arguments);
            const QVariant reply = co_await pasting;
            if (reply.metaType().id() == QMetaType::Bool && reply.toBool())
                co_return true;
            AppLogger::warning(QStringLiteral("Paste attempt %1 failed").arg(attempt));
        } catch (const PlatformException &platform) {
            if (platform.code() == QLatin1String(TextOutputChannel::ErrorCode::permissionDenied)) {
                fallbackCause = platform.toString();
            } else {
                AppLogger::warning(
                    QStringLiteral("Paste attempt %1 failed: %2").arg(attempt).arg(platform.message()));
                // Only the first host error is kept; it shapes the message if the clipboard copy
                // also fails.
                if (!firstPlatformError)
                    firstPlatformError = platform;
                retryAfterPause = true;
            }
        } catch (...) {
            fallbackCause = describeError(std::current_exception());
        }
        if (fallbackCause)
            break;
        // There is no pause after the last attempt, since only the fallback follows it.
        if (retryAfterPause && attempt < pasteAttempts) {
            QCoro::Task<> pausing = delay(retryPause);
            co_await pausing;
        }
    }

    if (!fallbackCause)
        AppLogger::warning(QStringLiteral("All paste attempts failed, copying to clipboard instead"));
    const QString firstFailure =
        fallbackCause.value_or(QStringLiteral("Paste failed after %1 attempts").arg(pasteAttempts));
    QCoro::Task<bool> copying =
        _fallBackToClipboard(text, firstFailure, fallbackCause ? std::nullopt : firstPlatformError);
    co_return co_await copying;
}

QCoro::Task<bool>
TextOutputServiceMacOS::_fallBackToClipboard(QString text, QString firstFailure,
                                             std::optional<PlatformException> platformFailure)
{
    std::optional<TextOutputException> failure;
    bool copied = false;
    try {
        QCoro::Task<bool> copying = copyToClipboard(text);
        copied = co_await copying;
    } catch (...) {
        AppLogger::error(QStringLiteral("Clipboard fallback failed"),
                         describeError(std::current_exception()));
        // A failing copy is rethrown as a paste failure; the copy's own error is only logged.
        if (platformFailure)
            failure.emplace(QStringLiteral("Failed to paste text: ") + platformFailure->message(),
                            platformFailure->toString());
        else
            failure.emplace(QStringLiteral("Failed to paste text"), firstFailure);
    }
    if (failure)
        throw *failure;
    co_return copied;
}

QCoro::Task<bool> TextOutputServiceMacOS::copyToClipboard(QString text)
{
    _checkNotDisposed();
    AppLogger::info(QStringLiteral("Copying to clipboard: %1 characters").arg(text.size()));
    std::optional<TextOutputException> failure;
    try {
        const TextArgs arguments{text};
        QCoro::Task<QVariant> copying = m_channel.invoke(Method::copyToClipboard, arguments);
        const QVariant reply = co_await copying;
        // A non-Bool or false reply throws inside the try, so it too ends up wrapped as a
        // TextOutputException by the catch below.
        if (reply.metaType().id() != QMetaType::Bool || !reply.toBool())
            throw AppException(QStringLiteral("Failed to copy text to clipboard"));
    } catch (const PlatformException &platform) {
        failure.emplace(QStringLiteral("Failed to copy to clipboard: ") + platform.message(),
                        platform.toString());
    } catch (...) {
        failure.emplace(QStringLiteral("Failed to copy to clipboard"),
                        describeError(std::current_exception()));
    }
    if (failure)
        throw *failure;
    co_return true;
}
