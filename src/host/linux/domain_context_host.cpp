/*
 * Answers the domain-context channel's one query: a worker thread asks X11 for the frontmost
 * window, and replyFor turns that window into a suggestion of application name, executable and,
 * when ApplicationDomains knows one, a domain.
 */
#include "domain_context_host.h"

#include "host/linux/application_domains.h"
#include "platform/channels/contracts/domain_context_channel.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

DomainContextHost::DomainContextHost(QObject *parent)
    : HostChannel(DomainContextChannel::name, parent)
{}

DomainContextHost::~DomainContextHost() = default;

QVariantMap DomainContextHost::replyFor(const FrontmostWindow &window)
{
    // Empty strings become nullopt, so the reply leaves a field out instead of carrying an empty
    // string.
    const auto text = [](const QString &value) {
        return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
    // The display name falls back from WM_CLASS to the executable to the window title; when all
    // three are empty there is no name.
    QString appName = window.wmClass;
    if (appName.isEmpty())
        appName = window.executable;
    if (appName.isEmpty())
        appName = window.title;
    DomainContextChannel::Suggestion suggestion{text(appName), text(window.executable), std::nullopt};
    // The WM_CLASS class names the application most exactly; the program file
    // is the last resort (an interpreter runs many applications).
    const auto domain = ApplicationDomains::domainFor({window.wmClass, window.wmInstance, window.executable});
    // A domain that comes back as an empty string also ends up as no suggested domain.
    if (domain)
        suggestion.suggestedDomain = text(*domain);
    return suggestion.toVariant().toMap();
}

namespace {

QCoro::Task<QVariant> currentSuggestion()
{
    // X11 round trips block: a worker asks, the UI thread goes on.
    QFuture<std::optional<FrontmostWindow>> asking =
        QtConcurrent::run([] { return FrontmostWindow::query(); });
    const std::optional<FrontmostWindow> window = co_await asking;
    // No frontmost window answers with an invalid QVariant rather than an empty map.
    if (!window)
        co_return QVariant();
    co_return DomainContextHost::replyFor(*window);
}

} // namespace

QCoro::Task<QVariant> DomainContextHost::handleCall(MethodCall call)
{
    using DomainContextChannel::Method;
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::getCurrentDomainSuggestion: {
        QCoro::Task<QVariant> suggesting = currentSuggestion();
        co_return co_await suggesting;
    }
    }
    // Reached only when the method matches no case of the switch.
    throw MissingPluginException(call.method, channel());
}
