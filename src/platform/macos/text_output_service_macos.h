#pragma once

#include "core/output/text_output_service.h"
#include "platform/channels/contracts/text_output_channel.h"
#include "platform/channels/method_channel.h"

#include <chrono>
#include <optional>

// TextOutputService over the host's text-output channel (see TextOutputChannel):
// up to three paste attempts, then the clipboard.
class TextOutputServiceMacOS : public TextOutputService {
public:
    static constexpr auto channelName = TextOutputChannel::name;
    static constexpr int pasteAttempts = 3;
    // After a host error, before the next attempt.
    static constexpr std::chrono::milliseconds retryPause{100};

    explicit TextOutputServiceMacOS(ChannelMessenger &messenger);

    QCoro::Task<bool> hasPermissions() override;
    QCoro::Task<bool> pasteText(QString text) override;
    QCoro::Task<bool> copyToClipboard(QString text) override;
    void dispose() override { m_disposed = true; }

private:
    void _checkNotDisposed() const;
    // Copies for a paste that failed with `firstFailure`; a failing copy
    // becomes "Failed to paste text" caused by that first failure, or
    // "Failed to paste text: <message>" after the host's own errors.
    QCoro::Task<bool> _fallBackToClipboard(QString text, QString firstFailure,
                                           std::optional<PlatformException> platformFailure);

    MethodChannel m_channel;
    bool m_disposed = false;
};
