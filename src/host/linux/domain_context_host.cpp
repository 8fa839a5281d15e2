#include "domain_context_host.h"

#include "host/linux/application_domains.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

DomainContextHost::DomainContextHost(QObject *parent)
    : HostChannel(channelName, parent)
{}

DomainContextHost::~DomainContextHost() = default;

QVariantMap DomainContextHost::replyFor(const FrontmostWindow &window)
{
    QVariantMap reply;
    const auto put = [&reply](const char *key, const QString &value) {
        if (!value.isEmpty())
            reply.insert(QLatin1String(key), value);
    };
    QString appName = window.wmClass;
    if (appName.isEmpty())
        appName = window.executable;
    if (appName.isEmpty())
        appName = window.title;
    put("appName", appName);
    put("bundleId", window.executable);
    // The WM_CLASS class names the application most exactly; the program file
    // is the last resort (an interpreter runs many applications).
    const auto domain = ApplicationDomains::domainFor({window.wmClass, window.wmInstance, window.executable});
    if (domain)
        put("suggestedDomain", *domain);
    return reply;
}

QCoro::Task<QVariant> DomainContextHost::handleCall(MethodCall call)
{
    if (call.method != QLatin1String("getCurrentDomainSuggestion"))
        throw MissingPluginException(call.method, channelName);
    // X11 round trips block: a worker asks, the UI thread goes on.
    QFuture<std::optional<FrontmostWindow>> asking =
        QtConcurrent::run([] { return FrontmostWindow::query(); });
    const std::optional<FrontmostWindow> window = co_await asking;
    if (!window)
        co_return QVariant();
    co_return replyFor(*window);
}
