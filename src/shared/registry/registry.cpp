/*
 * Implements the registry. It maps each provider to an Entry, which holds the boxed value or the
 * build error, dependency links in both directions, teardowns and listeners. Values are built on
 * first read. A value change notifies listeners, queues each dependent whose check reports a
 * change, and drains the queue shallowest first, so an entry rebuilds after its sources. Each
 * build gets a fresh MountState shared with its Ref and publishers. Teardown sets it to false, so
 * late publishes from an old build are ignored and late onDispose calls run at once.
 */
#include "registry.h"

#include "shared/utils/app_logger.h"

#include <algorithm>
#include <unordered_map>

struct Registry::MountState {
    bool mounted = true;
};

struct Registry::ListenerRecord {
    RawListener callback;
    // Cleared by ListenerHandle::cancel; inactive records are skipped and then pruned after the
    // next notification.
    bool active = true;
};

struct Registry::Entry {
    struct Dependency {
        Entry *source;
        std::function<bool()> unchanged;
    };

    const ProviderBase *provider = nullptr;
    std::function<std::shared_ptr<void>(Ref &)> overrideCreate;
    std::shared_ptr<void> value;
    std::shared_ptr<void> pendingValue; // published while the build still ran
    std::exception_ptr error;
    bool built = false;
    bool building = false;
    // Build sequence number, used for reverse-order destruction and to break depth ties in the
    // queue.
    quint64 order = 0;
    // One more than the deepest dependency, zero with none.
    int depth = 0;
    std::vector<Dependency> dependencies;
    std::vector<Entry *> dependents;
    std::vector<std::function<void()>> teardowns;
    std::shared_ptr<MountState> mount;
    std::vector<std::shared_ptr<ListenerRecord>> listeners;
};

struct Registry::Impl {
    std::unordered_map<const ProviderBase *, std::unique_ptr<Entry>> entries;
    std::unordered_map<const ProviderBase *, std::function<std::shared_ptr<void>(Ref &)>> overrides;
    std::vector<Entry *> pending; // dirty entries waiting for their rebuild
    quint64 buildCounter = 0;
    bool draining = false;
    bool destroying = false;
};

Registry::Registry(std::vector<Override> overrides)
    : d(std::make_unique<Impl>())
{
    for (auto &item : overrides)
        d->overrides[item.m_provider] = std::move(item.m_create);
}

Registry::~Registry()
{
    // Set first so that, during teardowns, reads throw and publishes are dropped.
    d->destroying = true;
    std::vector<Entry *> built;
    for (auto &[provider, entry] : d->entries) {
        if (entry->built)
            built.push_back(entry.get());
    }
    // Highest order first, so an entry built later, usually a dependent, is torn down before its
    // sources: orders 1, 2, 3 tear down as 3, 2, 1.
    std::sort(built.begin(), built.end(), [](Entry *a, Entry *b) { return a->order > b->order; });
    for (Entry *entry : built)
        _teardown(entry);
}

Registry::Entry *Registry::_entryFor(const ProviderBase *provider)
{
    auto &slot = d->entries[provider];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->provider = provider;
        if (auto it = d->overrides.find(provider); it != d->overrides.end())
            slot->overrideCreate = it->second;
    }
    return slot.get();
}

const void *Registry::_valueOf(const ProviderBase *provider)
{
    Entry *entry = _entryFor(provider);
    _ensureBuilt(entry);
    return entry->value.get();
}

void Registry::_ensureBuilt(Entry *entry)
{
    if (d->destroying)
        throw AppException(
            QStringLiteral("%1 read while its registry is destroyed").arg(entry->provider->name()));
    // The flag is set while the entry's own factory runs, so a factory that reaches its own entry
    // again, directly or through others, fails here instead of recursing.
    if (entry->building)
        throw AppException(QStringLiteral("Circular dependency on %1").arg(entry->provider->name()));
    if (!entry->built) {
        _build(entry);
    } else if (auto it = std::find(d->pending.begin(), d->pending.end(), entry); it != d->pending.end()) {
        // Read before its turn in the rebuild queue: bring it up to date now.
        d->pending.erase(it);
        _rebuild(entry);
    }
    // A stored failure is rethrown on every read until a rebuild replaces it.
    if (entry->error)
        std::rethrow_exception(entry->error);
}

void Registry::_build(Entry *entry)
{
    entry->building = true;
    // Refs and publishers of the previous build keep the old MountState, which teardown set to
    // false.
    entry->mount = std::make_shared<MountState>();
    Ref ref(this, entry, entry->mount);
    std::shared_ptr<void> value;
    try {
        value = entry->overrideCreate ? entry->overrideCreate(ref) : entry->provider->create(ref);
        entry->error = nullptr;
    } catch (...) {
        entry->error = std::current_exception();
    }
    // A value published while the factory still ran, such as an async result ready before create()
    // returned, wins over the returned box.
    if (entry->pendingValue)
        value = std::move(entry->pendingValue);
    entry->value = std::move(value);
    // Depth comes from the dependencies this build recorded: reading entries of depth 0 and 2
    // gives depth 3.
    entry->depth = 0;
    for (const auto &dependency : entry->dependencies)
        entry->depth = std::max(entry->depth, dependency.source->depth + 1);
    entry->building = false;
    entry->built = true;
    // The number is taken at the end, so sources read during the build get lower numbers than this
    // entry.
    entry->order = ++d->buildCounter;
}

void Registry::_teardown(Entry *entry)
{
    // Marking the build unmounted first silences its publishers and makes onDispose calls from the
    // teardowns run at once.
    entry->mount->mounted = false;
    auto teardowns = std::move(entry->teardowns);
    entry->teardowns.clear();
    for (auto it = teardowns.rbegin(); it != teardowns.rend(); ++it) {
        try {
            (*it)();
        } catch (const std::exception &error) {
            AppLogger::error(QStringLiteral("Teardown of %1 failed").arg(entry->provider->name()), error);
        }
    }
    // Dependency links are dropped; the next build records them again from what it reads.
    for (const auto &dependency : entry->dependencies) {
        auto &dependents = dependency.source->dependents;
        dependents.erase(std::remove(dependents.begin(), dependents.end(), entry), dependents.end());
    }
    entry->dependencies.clear();
    entry->built = false;
}

void Registry::_rebuild(Entry *entry)
{
    const std::shared_ptr<void> previous = entry->value;
    const bool hadError = entry->error != nullptr;
    _teardown(entry);
    _build(entry);
    // Notification is skipped only when both builds succeeded and the values compare equal; a type
    // without == always counts as changed.
    const bool same = !hadError && !entry->error && previous && entry->value &&
                      entry->provider->equals(previous.get(), entry->value.get());
    if (!same)
        _changed(entry, hadError ? nullptr : previous.get());
}

void Registry::_changed(Entry *entry, const void *previous)
{
    // A failed entry notifies no listeners but still queues its dependents, so the failure reaches
    // them when they rebuild.
    if (!entry->error) {
        auto listeners = entry->listeners; // a callback may add or drop listeners
        for (const auto &listener : listeners) {
            if (!listener->active)
                continue;
            try {
                listener->callback(previous, entry->value.get());
            } catch (const std::exception &error) {
                AppLogger::error(QStringLiteral("Listener of %1 failed").arg(entry->provider->name()), error);
            }
        }
        std::erase_if(entry->listeners, [](const auto &listener) { return !listener->active; });
    }

    const auto dependents = entry->dependents;
    for (Entry *dependent : dependents) {
        bool affected = false;
        for (const auto &dependency : dependent->dependencies) {
            if (dependency.source != entry)
                continue;
            try {
                // One matching dependency that reports a change is enough; a selector that throws
                // counts as a change.
                affected = affected || !dependency.unchanged();
            } catch (...) {
                affected = true;
            }
        }
        if (affected && std::find(d->pending.begin(), d->pending.end(), dependent) == d->pending.end())
            d->pending.push_back(dependent);
    }
    // A nested call returns at once while a drain runs; the outer loop takes up what it queued.
    _drain();
}

void Registry::_drain()
{
    if (d->draining)
        return;
    d->draining = true;
    while (!d->pending.empty()) {
        // Shallowest first, so that an entry rebuilds after everything it reads.
        auto next = std::min_element(d->pending.begin(), d->pending.end(), [](Entry *a, Entry *b) {
            // With pending depths 2 and 1, depth 1 goes first; equal depths go in build order.
            return a->depth != b->depth ? a->depth < b->depth : a->order < b->order;
        });
        Entry *entry = *next;
        d->pending.erase(next);
        // An entry torn down after it was queued is not rebuilt.
        if (entry->built)
            _rebuild(entry);
    }
    d->draining = false;
}

void Registry::_publish(const ProviderBase *provider, std::shared_ptr<void> value, bool force)
{
    _publishToEntry(_entryFor(provider), std::move(value), force);
}

void Registry::_publishToEntry(Entry *entry, std::shared_ptr<void> value, bool force)
{
    if (d->destroying)
        return;
    // During the entry's own build the value is parked and then applied when the factory returns.
    if (entry->building) {
        entry->pendingValue = std::move(value);
        return;
    }
    if (!entry->built)
        return;
    const std::shared_ptr<void> previous = entry->value;
    // Without force an equal value is dropped; NotifierProvider forces, so each notifier state
    // reaches listeners.
    if (!force && previous && !entry->error && entry->provider->equals(previous.get(), value.get()))
        return;
    const bool hadError = entry->error != nullptr;
    entry->value = std::move(value);
    // A publish clears an earlier build error, so the entry reads as data again.
    entry->error = nullptr;
    _changed(entry, hadError ? nullptr : previous.get());
}

void Registry::_addDependency(Entry *dependent, Entry *source, std::function<bool()> unchanged)
{
    dependent->dependencies.push_back({source, std::move(unchanged)});
    // An entry is listed once among a source's dependents, while dependencies keeps one record per
    // read.
    if (std::find(source->dependents.begin(), source->dependents.end(), dependent) ==
        source->dependents.end())
        source->dependents.push_back(dependent);
}

ListenerHandle Registry::_addListener(const ProviderBase *provider, RawListener callback)
{
    auto record = std::make_shared<ListenerRecord>();
    record->callback = std::move(callback);
    _entryFor(provider)->listeners.push_back(record);
    // The handle holds only a weak pointer; the entry's record keeps the callback until it is
    // cancelled and pruned.
    return ListenerHandle(record);
}

void Registry::invalidate(const ProviderBase &provider)
{
    Entry *entry = _entryFor(&provider);
    // A building entry is left alone; an unbuilt one stays unbuilt until its next read.
    if (entry->built && !entry->building)
        _rebuild(entry);
}

bool Registry::isBuilt(const ProviderBase &provider) const
{
    auto it = d->entries.find(&provider);
    return it != d->entries.end() && it->second->built;
}

Ref::Ref(Registry *registry, Registry::Entry *entry, std::shared_ptr<Registry::MountState> mount)
    : m_registry(registry)
    , m_entry(entry)
    , m_mount(std::move(mount))
    , m_name(entry->provider->name())
{}

bool Ref::mounted() const
{
    return m_mount->mounted;
}

Ref::Publisher Ref::_publisher() const
{
    return
        [registry = m_registry, entry = m_entry, mount = m_mount](std::shared_ptr<void> value, bool force) {
            // Checked at call time, so a coroutine that finishes after its build was torn down
            // publishes nothing.
            if (mount->mounted)
                registry->_publishToEntry(entry, std::move(value), force);
        };
}

void Ref::onDispose(std::function<void()> teardown)
{
    if (!m_mount->mounted) {
        teardown(); // registered too late to wait for a teardown: run it now
        return;
    }
    m_entry->teardowns.push_back(std::move(teardown));
}

void Ref::_checkMounted() const
{
    if (!m_mount->mounted)
        throw AppException(QStringLiteral("%1 was used after it was torn down").arg(QLatin1String(m_name)));
}

void ListenerHandle::cancel()
{
    // A later cancel finds no record and does nothing.
    if (auto record = m_record.lock())
        record->active = false;
    m_record.reset();
}
