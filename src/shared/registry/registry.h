#pragma once

// The registry of services and state holders ("providers"), one per window.
//
// A provider is a global description: a name and how to build its value. A
// Registry builds each provider's value lazily, once, on first use, and keeps
// it until something the value was built from changes:
//  - ref.watch(p): rebuild when p's value changes;
//  - ref.select(p, f): rebuild only when f(p's value) changes by value;
//  - ref.read(p): no dependency.
// A rebuild first runs the entry's teardowns (last registered first), then
// builds again; dependents rebuild in dependency order. Destroying the
// registry runs every teardown, entries in reverse build order.
//
// Kinds:
//  Provider<T>          a service or a derived value
//  StateProvider<T>     one mutable value (Registry::setState)
//  AsyncProvider<T>     a coroutine's result, seen as AsyncValue<T>; the
//                       coroutine may use its Ref only before its first wait
//  NotifierProvider<N>  a state holder N (a StateNotifier<S>): the provider's
//                       value is the state S; `.notifier` is the holder itself

#include "async_value.h"
#include "state_notifier.h"

#include "shared/utils/app_exception.h"

#include <QCoroTask>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Registry;
class Ref;

class ProviderBase {
public:
    explicit ProviderBase(const char *name)
        : m_name(name)
    {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const char *name() const { return m_name; }

private:
    friend class Registry;

    // Builds a boxed value; run by the registry inside a build.
    virtual std::shared_ptr<void> create(Ref &ref) const = 0;
    virtual bool equals(const void *a, const void *b) const = 0;

    const char *m_name;
};

// A provider whose value readers see as T.
template <typename T>
class TypedProvider : public ProviderBase {
public:
    using ValueType = T;
    using ProviderBase::ProviderBase;

private:
    bool equals(const void *a, const void *b) const override
    {
        if constexpr (std::equality_comparable<T>)
            return *static_cast<const T *>(a) == *static_cast<const T *>(b);
        else
            return false; // not comparable: every rebuild counts as a change
    }
};

template <typename T>
class Provider : public TypedProvider<T> {
public:
    using Factory = std::function<T(Ref &)>;
    Provider(const char *name, Factory factory)
        : TypedProvider<T>(name)
        , m_factory(std::move(factory))
    {}

private:
    std::shared_ptr<void> create(Ref &ref) const override { return std::make_shared<T>(m_factory(ref)); }

    Factory m_factory;
};

template <typename T>
class StateProvider : public Provider<T> {
public:
    using Provider<T>::Provider;
};

template <typename T>
class AsyncProvider : public TypedProvider<AsyncValue<T>> {
public:
    using Factory = std::function<QCoro::Task<T>(Ref &)>;
    AsyncProvider(const char *name, Factory factory)
        : TypedProvider<AsyncValue<T>>(name)
        , m_factory(std::move(factory))
    {}

private:
    std::shared_ptr<void> create(Ref &ref) const override;

    Factory m_factory;
};

template <typename Notifier>
class NotifierProvider
    : public TypedProvider<std::remove_cvref_t<decltype(std::declval<Notifier>().state())>> {
public:
    using State = std::remove_cvref_t<decltype(std::declval<Notifier>().state())>;
    using Factory = std::function<std::shared_ptr<Notifier>(Ref &)>;

    class HolderProvider : public TypedProvider<std::shared_ptr<Notifier>> {
    public:
        HolderProvider(const char *name, Factory factory)
            : TypedProvider<std::shared_ptr<Notifier>>(name)
            , m_factory(std::move(factory))
        {}

    private:
        std::shared_ptr<void> create(Ref &ref) const override;

        Factory m_factory;
    };

    NotifierProvider(const char *name, Factory factory)
        : TypedProvider<State>(name)
        , notifier(name, std::move(factory))
    {}

    // The holder itself: changes only when the holder is rebuilt.
    const HolderProvider notifier;

private:
    std::shared_ptr<void> create(Ref &ref) const override;
};

// A replacement for a provider's factory, fixed when a registry is created;
// made by overrideWithValue or overrideWith.
class Override {
private:
    using Create = std::function<std::shared_ptr<void>(Ref &)>;

    Override(const ProviderBase *provider, Create create)
        : m_provider(provider)
        , m_create(std::move(create))
    {}

    friend class Registry;
    template <typename T>
    friend Override overrideWithValue(const TypedProvider<T> &provider, T value);
    template <typename T>
    friend Override overrideWith(const TypedProvider<T> &provider, std::function<T(Ref &)> factory);

    const ProviderBase *m_provider;
    Create m_create;
};

template <typename T>
Override overrideWithValue(const TypedProvider<T> &provider, T value)
{
    return {&provider, [value = std::move(value)](Ref &) { return std::make_shared<T>(value); }};
}

template <typename T>
Override overrideWith(const TypedProvider<T> &provider, std::function<T(Ref &)> factory)
{
    return {&provider,
            [factory = std::move(factory)](Ref &ref) { return std::make_shared<T>(factory(ref)); }};
}

class ListenerHandle;

class Registry {
public:
    explicit Registry(std::vector<Override> overrides = {});
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // Builds the value when needed. A factory's failure is rethrown to every
    // reader until a dependency change rebuilds the entry.
    template <typename T>
    T read(const TypedProvider<T> &provider)
    {
        return *static_cast<const T *>(_valueOf(&provider));
    }

    template <typename T>
    void setState(const StateProvider<T> &provider, T value)
    {
        _valueOf(&provider); // build first so that the initial value exists
        _publish(&provider, std::make_shared<T>(std::move(value)), false);
    }

    // Calls back with the previous and the new value whenever the value
    // changes; with fireImmediately also once now, with no previous value.
    template <typename T>
    ListenerHandle listen(const TypedProvider<T> &provider,
                          std::function<void(const std::optional<T> &previous, const T &next)> callback,
                          bool fireImmediately = false);

    // Tears the entry down and builds it again now (when it was built).
    void invalidate(const ProviderBase &provider);

    bool isBuilt(const ProviderBase &provider) const;

private:
    friend class Ref;
    friend class ListenerHandle;

    struct Entry;
    struct MountState;
    struct ListenerRecord;
    // Receives the previous value (null after a failed build) and the new one.
    using RawListener = std::function<void(const void *previous, const void *next)>;

    const void *_valueOf(const ProviderBase *provider);
    void _publish(const ProviderBase *provider, std::shared_ptr<void> value, bool force);
    void _publishToEntry(Entry *entry, std::shared_ptr<void> value, bool force);
    Entry *_entryFor(const ProviderBase *provider);
    void _ensureBuilt(Entry *entry);
    void _addDependency(Entry *dependent, Entry *source, std::function<bool()> unchanged);
    ListenerHandle _addListener(const ProviderBase *provider, RawListener callback);

    void _build(Entry *entry);
    void _teardown(Entry *entry);
    void _rebuild(Entry *entry);
    void _changed(Entry *entry, const void *previous);
    void _drain();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Keeps a listener registered; dropping it unregisters.
class ListenerHandle {
public:
    ListenerHandle() = default;
    ListenerHandle(ListenerHandle &&) noexcept = default;
    ListenerHandle &operator=(ListenerHandle &&other) noexcept
    {
        cancel();
        m_record = std::move(other.m_record);
        return *this;
    }
    ~ListenerHandle() { cancel(); }
    void cancel();

private:
    friend class Registry;
    explicit ListenerHandle(std::weak_ptr<Registry::ListenerRecord> record)
        : m_record(std::move(record))
    {}

    std::weak_ptr<Registry::ListenerRecord> m_record;
};

template <typename T>
ListenerHandle Registry::listen(const TypedProvider<T> &provider,
                                std::function<void(const std::optional<T> &previous, const T &next)> callback,
                                bool fireImmediately)
{
    const T current = read(provider);
    ListenerHandle handle = _addListener(&provider, [callback](const void *previous, const void *next) {
        callback(previous ? std::optional<T>(*static_cast<const T *>(previous)) : std::nullopt,
                 *static_cast<const T *>(next));
    });
    if (fireImmediately)
        callback(std::nullopt, current);
    return handle;
}

// What a factory gets: its way to other entries and to its own lifetime.
class Ref {
public:
    template <typename T>
    T watch(const TypedProvider<T> &provider)
    {
        auto *source = _source(&provider);
        m_registry->_addDependency(m_entry, source, [] { return false; });
        return *static_cast<const T *>(m_registry->_valueOf(&provider));
    }

    template <typename T, typename Selector>
    auto select(const TypedProvider<T> &provider, Selector selector)
        -> std::remove_cvref_t<std::invoke_result_t<Selector, const T &>>
    {
        using Selected = std::remove_cvref_t<std::invoke_result_t<Selector, const T &>>;
        static_assert(std::equality_comparable<Selected>, "a selected field must compare by value");
        auto *source = _source(&provider);
        const void *value = m_registry->_valueOf(&provider);
        auto selected = std::make_shared<Selected>(selector(*static_cast<const T *>(value)));
        Registry *registry = m_registry;
        const ProviderBase *watched = &provider;
        m_registry->_addDependency(m_entry, source, [registry, watched, selector, selected]() {
            return selector(*static_cast<const T *>(registry->_valueOf(watched))) == *selected;
        });
        return *selected;
    }

    template <typename T>
    T read(const TypedProvider<T> &provider)
    {
        _checkMounted();
        return m_registry->read(provider);
    }

    // Listens to another entry for as long as this entry's build lives.
    template <typename T>
    void listen(const TypedProvider<T> &provider,
                std::function<void(const std::optional<T> &previous, const T &next)> callback)
    {
        _checkMounted();
        auto handle = std::make_shared<ListenerHandle>(m_registry->listen(provider, std::move(callback)));
        onDispose([handle] { handle->cancel(); });
    }

    void onDispose(std::function<void()> teardown);

    // False once this build has been torn down.
    bool mounted() const;
    Registry &registry() { return *m_registry; }

private:
    friend class Registry;
    template <typename>
    friend class AsyncProvider;
    template <typename>
    friend class NotifierProvider;

    // Sets this entry's value, while this build is still the entry's current
    // one; afterwards does nothing.
    using Publisher = std::function<void(std::shared_ptr<void> value, bool force)>;

    Ref(Registry *registry, Registry::Entry *entry, std::shared_ptr<Registry::MountState> mount);

    Publisher _publisher() const;
    Registry::Entry *_source(const ProviderBase *provider)
    {
        _checkMounted();
        return m_registry->_entryFor(provider);
    }
    void _checkMounted() const;

    Registry *m_registry;
    Registry::Entry *m_entry;
    std::shared_ptr<Registry::MountState> m_mount;
    const char *m_name;
};

template <typename T>
std::shared_ptr<void> AsyncProvider<T>::create(Ref &ref) const
{
    auto box = std::make_shared<AsyncValue<T>>(AsyncValue<T>::loading());
    // The coroutine runs on after create() returns; it publishes only while
    // this build is still the entry's current one.
    [](Ref::Publisher publish, QCoro::Task<T> task) -> QCoro::Task<> {
        std::shared_ptr<AsyncValue<T>> result;
        try {
            result = std::make_shared<AsyncValue<T>>(AsyncValue<T>::data(co_await std::move(task)));
        } catch (...) {
            const auto error = std::current_exception();
            result = std::make_shared<AsyncValue<T>>(AsyncValue<T>::error(describeError(error), error));
        }
        publish(result, false);
    }(ref._publisher(), m_factory(ref));
    return box;
}

template <typename Notifier>
std::shared_ptr<void> NotifierProvider<Notifier>::HolderProvider::create(Ref &ref) const
{
    std::shared_ptr<Notifier> holder = m_factory(ref);
    ref.onDispose([holder] {
        holder->_unmount();
        holder->dispose();
    });
    return std::make_shared<std::shared_ptr<Notifier>>(std::move(holder));
}

template <typename Notifier>
std::shared_ptr<void> NotifierProvider<Notifier>::create(Ref &ref) const
{
    std::shared_ptr<Notifier> holder = ref.watch(notifier);
    const int id = holder->addListener(
        [publish = ref._publisher()](const State &state) { publish(std::make_shared<State>(state), true); });
    std::weak_ptr<Notifier> weakHolder = holder;
    ref.onDispose([weakHolder, id] {
        if (auto h = weakHolder.lock())
            h->removeListener(id);
    });
    return std::make_shared<State>(holder->state());
}
