// The registry's semantics: lazy single builds, overrides, watch/select/read,
// teardown order, state holders, async values and listeners.

#include "shared/registry/registry.h"

#include <QCoroSignal>
#include <QtTest>

namespace {

// The defaulted equality compares both fields, so a holder that republishes a Settings with the
// same hotkey and model counts as unchanged, which the "republished, equal by value" row of the
// select test relies on.
struct Settings {
    QString hotkey = QStringLiteral("option+space");
    QString model = QStringLiteral("base");
    bool operator==(const Settings &) const = default;
};

// A state holder whose setters change one field and publish a new Settings, and whose dispose
// writes to the shared log so that its teardown can be counted and ordered against the other
// providers.
class SettingsHolder : public StateNotifier<Settings> {
public:
    explicit SettingsHolder(QStringList *log)
        : StateNotifier<Settings>(Settings{})
        , m_log(log)
    {}
    // Copies the current state, replaces only the model and publishes the copy, so the hotkey
    // keeps whatever value it had before.
    void setModel(const QString &model)
    {
        Settings next = state();
        next.model = model;
        setState(next);
    }
    // Same copy-then-publish pattern as setModel; only the hotkey changes.
    void setHotkey(const QString &hotkey)
    {
        Settings next = state();
        next.hotkey = hotkey;
        setState(next);
    }
    // Each disposal adds one "holder disposed" line; tests count these lines per rebuild and check
    // their position in teardown order.
    void dispose() override { m_log->append(QStringLiteral("holder disposed")); }

private:
    // Not owned: it points at World::log, and each test declares its World before its Registry, so
    // the log outlives every holder.
    QStringList *m_log;
};

// Signals the async provider waits on; the value carried by opened is added to the counter.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened(int value);
    void failed();
};

// A small world of providers whose factories record what they do.
struct World {
    // Every build, teardown and dispose appends here; tests compare its exact contents or counts
    // to check how often and in what order things ran.
    QStringList log;
    // Incremented on each service build and stored in the built value, so with two registries the
    // first build holds 1 and the second holds 2.
    int serviceBuilds = 0;

    // Starts at 0; tests change it with registry.setState, which drives every provider that
    // watches it.
    StateProvider<int> counter{"counterProvider", [](Ref &) { return 0; }};
    // Only settings watches this one, so changing it rebuilds the holder and leaves service,
    // doubled and sum alone.
    StateProvider<int> unrelated{"unrelatedProvider", [](Ref &) { return 0; }};
    // Each build returns a new shared_ptr, so the tests compare pointers to tell whether two reads
    // came from the same build.
    Provider<std::shared_ptr<int>> service{
        "serviceProvider", [this](Ref &ref) {
            ++serviceBuilds;
            log.append(QStringLiteral("service built"));
            ref.onDispose([this] { log.append(QStringLiteral("service torn down")); });
            return std::make_shared<int>(serviceBuilds);
        }};
    // Registers two teardown callbacks; watchRebuildsAfterTearingDown expects "second" before
    // "first", both before the next build, e.g. counter 3 gives "doubled built 6" after the
    // teardowns for 0.
    Provider<int> doubled{"doubledProvider", [this](Ref &ref) {
                              const int value = ref.watch(counter) * 2;
                              log.append(QStringLiteral("doubled built %1").arg(value));
                              ref.onDispose([this, value] {
                                  log.append(QStringLiteral("doubled first teardown %1").arg(value));
                              });
                              ref.onDispose([this, value] {
                                  log.append(QStringLiteral("doubled second teardown %1").arg(value));
                              });
                              return value;
                          }};
    // Uses read rather than watch, so the test expects it to keep returning 0 after the counter
    // becomes 9, with only one "reader built".
    Provider<int> readsCounter{"readsCounterProvider", [this](Ref &ref) {
                                   log.append(QStringLiteral("reader built"));
                                   return ref.read(counter);
                               }};
    // Diamond: sum watches counter and doubled; it must rebuild once, after doubled.
    Provider<int> sum{"sumProvider", [this](Ref &ref) {
                          // With counter set to 2, doubled must rebuild to 4 first and sum then
                          // gives 2 + 4 = 6; the test expects exactly one sum build, never a stale
                          // 2 + 0.
                          const int value = ref.watch(counter) + ref.watch(doubled);
                          log.append(QStringLiteral("sum built %1").arg(value));
                          return value;
                      }};
    // The factory watches unrelated and reads service, so each holder rebuild disposes the old
    // holder while the service stays alive and keeps the same pointer.
    NotifierProvider<SettingsHolder> settings{"settingsProvider", [this](Ref &ref) {
                                                  ref.watch(unrelated); // rebuilds the holder when it changes
                                                  // Reading service builds it before the holder, which
                                                  // is why teardown logs "holder disposed" before
                                                  // "service torn down".
                                                  ref.read(service);
                                                  log.append(QStringLiteral("holder built"));
                                                  return std::make_shared<SettingsHolder>(&log);
                                              }};
    // Watches only the model through select; "model selected" lines count its builds, one initial
    // build plus one only if the model actually changed.
    Provider<QString> selectedModel{"selectedModelProvider", [this](Ref &ref) {
                                        const QString model =
                                            ref.select(settings, [](const Settings &s) { return s.model; });
                                        log.append(QStringLiteral("model selected ") + model);
                                        return model;
                                    }};
    // Watches the holder object, not its state: a setModel call must not rebuild it, but replacing
    // the holder must (two "holder watcher built" lines after one rebuild).
    Provider<QString> watchesHolder{"watchesHolderProvider", [this](Ref &ref) {
                                        ref.watch(settings.notifier);
                                        log.append(QStringLiteral("holder watcher built"));
                                        return QStringLiteral("holder");
                                    }};
    // Always throws; one test overrides it with 42, and another expects every read to throw the
    // same message again instead of caching a result.
    Provider<int> failing{"failingProvider", [](Ref &) -> int {
                              throw AppException(QStringLiteral("failingProvider must be overridden"));
                          }};
    // Each watches the other; the test expects reading either one to throw AppException.
    Provider<int> cycleA{"cycleAProvider", [this](Ref &ref) { return ref.watch(cycleB); }};
    Provider<int> cycleB{"cycleBProvider", [this](Ref &ref) { return ref.watch(cycleA); }};

    Gate gate;
    // Reads the counter, then waits for the gate; with counter 10 and opened 5 it yields 15, and a
    // negative value ends in an error whose message is "Exception: negative".
    AsyncProvider<int> asyncValue{"asyncValueProvider", [this](Ref &ref) -> QCoro::Task<int> {
                                      const int base = ref.watch(counter);
                                      Gate *gate = &this->gate;
                                      const int opened = co_await qCoro(gate, &Gate::opened);
                                      if (opened < 0)
                                          throw AppException(QStringLiteral("negative"));
                                      co_return base + opened;
                                  }};
};

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void buildsLazilyOncePerRegistry();
    void overridesReplaceTheFactory();
    void factoryFailuresReachEveryReader();
    void circularDependenciesAreRefused();
    void watchRebuildsAfterTearingDown();
    void readAddsNoDependency();
    void dependentsRebuildOnceInDependencyOrder();
    void select_data();
    void select();
    void teardownsRunInReverseBuildOrder();
    void holderStateAndHolderAreSeparate();
    void rebuiltHolderIsUnmountedAndPublishesNothing();
    void rebuildingAHolderLeavesTheServicesItUsed();
    void asyncValueGoesFromLoadingToDataOrError_data();
    void asyncValueGoesFromLoadingToDataOrError();
    void staleAsyncResultsAreDropped();
    void listenersSeePreviousAndNext();
};

// Two registries build the service independently; leaving the scope destroys both, so the teardown
// runs once for each and is logged twice.
void TestRegistry::buildsLazilyOncePerRegistry()
{
    World world;
    {
        Registry registry;
        QCOMPARE(world.serviceBuilds, 0);
        const auto first = registry.read(world.service);
        const auto second = registry.read(world.service);
        QCOMPARE(world.serviceBuilds, 1);
        QCOMPARE(first, second);
        Registry otherWindow;
        QVERIFY(otherWindow.read(world.service) != first);
        QCOMPARE(world.serviceBuilds, 2);
    }
    QCOMPARE(world.log.count(QStringLiteral("service torn down")), 2);
}

void TestRegistry::overridesReplaceTheFactory()
{
    World world;
    // overrideWithValue fixes failing at 42 without running its factory; the replacement for
    // doubled watches counter, so it gives 0 + 100 and then 5 + 100.
    Registry registry(
        {overrideWithValue(world.failing, 42),
         overrideWith<int>(world.doubled, [&world](Ref &ref) { return ref.watch(world.counter) + 100; })});
    QCOMPARE(registry.read(world.failing), 42);
    QCOMPARE(registry.read(world.doubled), 100);
    registry.setState(world.counter, 5);
    QCOMPARE(registry.read(world.doubled), 105); // an override watches like any factory
    // Confirms the original doubled factory never ran in this registry.
    QVERIFY(!world.log.contains(QStringLiteral("doubled built 0")));

    Registry plain;
    QCOMPARE(plain.read(world.doubled), 0); // overrides belong to one registry
}

void TestRegistry::factoryFailuresReachEveryReader()
{
    World world;
    Registry registry;
    // Two attempts: the second read must throw again with the same message, so a failed build is
    // not stored as a value.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            registry.read(world.failing);
            QFAIL("the failure was swallowed");
        } catch (const AppException &error) {
            QCOMPARE(error.message(), QStringLiteral("failingProvider must be overridden"));
        }
    }
}

void TestRegistry::circularDependenciesAreRefused()
{
    World world;
    Registry registry;
    QVERIFY_THROWS_EXCEPTION(AppException, registry.read(world.cycleA));
}

void TestRegistry::watchRebuildsAfterTearingDown()
{
    World world;
    Registry registry;
    QCOMPARE(registry.read(world.doubled), 0);
    world.log.clear();

    registry.setState(world.counter, 3);

    QCOMPARE(registry.read(world.doubled), 6);
    // The old build's teardowns run in reverse order of registration, both before the new build
    // logs its value.
    QCOMPARE(world.log,
             QStringList({QStringLiteral("doubled second teardown 0"),
                          QStringLiteral("doubled first teardown 0"), QStringLiteral("doubled built 6")}));

    world.log.clear();
    registry.setState(world.counter, 3); // same value: nothing changes
    QVERIFY(world.log.isEmpty());
}

void TestRegistry::readAddsNoDependency()
{
    World world;
    Registry registry;
    QCOMPARE(registry.read(world.readsCounter), 0);
    registry.setState(world.counter, 9);
    QCOMPARE(registry.read(world.readsCounter), 0);
    QCOMPARE(world.log.count(QStringLiteral("reader built")), 1);
}

void TestRegistry::dependentsRebuildOnceInDependencyOrder()
{
    World world;
    Registry registry;
    QCOMPARE(registry.read(world.sum), 0);
    world.log.clear();

    registry.setState(world.counter, 2);

    // Keeps only the build lines; the teardown lines of doubled also land in the log.
    const QStringList builds = world.log.filter(QStringLiteral("built"));
    QCOMPARE(builds, QStringList({QStringLiteral("doubled built 4"), QStringLiteral("sum built 6")}));
}

void TestRegistry::select_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<bool>("rebuilt");
    // Each row sets the hotkey and then the model; only the first row changes the model away from
    // "base", so only it should rebuild selectedModel.
    QTest::newRow("selected field changes")
        << QStringLiteral("small") << QStringLiteral("option+space") << true;
    QTest::newRow("another field changes")
        << QStringLiteral("base") << QStringLiteral("cmd+shift+d") << false;
    QTest::newRow("republished, equal by value")
        << QStringLiteral("base") << QStringLiteral("option+space") << false;
}

void TestRegistry::select()
{
    QFETCH(QString, model);
    QFETCH(QString, hotkey);
    QFETCH(bool, rebuilt);
    World world;
    Registry registry;
    QCOMPARE(registry.read(world.selectedModel), QStringLiteral("base"));
    auto holder = registry.read(world.settings.notifier);

    holder->setHotkey(hotkey);
    holder->setModel(model);

    // One line from the first build, plus one more only when the selected field changed.
    QCOMPARE(world.log.filter(QStringLiteral("model selected")).size(), rebuilt ? 2 : 1);
    QCOMPARE(registry.read(world.selectedModel), model);
    QCOMPARE(registry.read(world.settings).hotkey, hotkey);
}

void TestRegistry::teardownsRunInReverseBuildOrder()
{
    World world;
    {
        Registry registry;
        registry.read(world.settings); // builds service, then the holder, then its state
        registry.read(world.doubled);
        world.log.clear();
    }
    // doubled was built last, so it is torn down first; the holder goes before the service it
    // read.
    QCOMPARE(
        world.log,
        QStringList({QStringLiteral("doubled second teardown 0"), QStringLiteral("doubled first teardown 0"),
                     QStringLiteral("holder disposed"), QStringLiteral("service torn down")}));
}

void TestRegistry::holderStateAndHolderAreSeparate()
{
    World world;
    Registry registry;
    registry.read(world.watchesHolder);
    auto holder = registry.read(world.settings.notifier);
    world.log.clear();

    // Changes the holder's state only; the holder object stays the same.
    holder->setModel(QStringLiteral("tiny"));

    QCOMPARE(registry.read(world.settings).model, QStringLiteral("tiny"));
    QVERIFY2(!world.log.contains(QStringLiteral("holder watcher built")),
             "a state change is not a new holder");
}

void TestRegistry::rebuiltHolderIsUnmountedAndPublishesNothing()
{
    World world;
    Registry registry;
    auto oldHolder = registry.read(world.settings.notifier);
    registry.read(world.watchesHolder);
    QVERIFY(oldHolder->mounted());

    registry.setState(world.unrelated, 1); // the holder watches it

    auto newHolder = registry.read(world.settings.notifier);
    QVERIFY(newHolder != oldHolder);
    QVERIFY(!oldHolder->mounted());
    QVERIFY(newHolder->mounted());
    QCOMPARE(world.log.count(QStringLiteral("holder disposed")), 1);
    QCOMPARE(world.log.count(QStringLiteral("holder watcher built")), 2);

    // The old holder is unmounted, so this setModel must not reach the registry, whose state stays
    // "base".
    oldHolder->setModel(QStringLiteral("medium")); // a late step of the old holder
    QCOMPARE(registry.read(world.settings).model, QStringLiteral("base"));
    newHolder->setModel(QStringLiteral("small"));
    QCOMPARE(registry.read(world.settings).model, QStringLiteral("small"));
}

void TestRegistry::rebuildingAHolderLeavesTheServicesItUsed()
{
    World world;
    Registry registry;
    const auto service = registry.read(world.service);
    registry.read(world.settings);

    // Two holder rebuilds; the test expects two disposals, no service teardown and the same
    // service pointer afterwards.
    registry.setState(world.unrelated, 1);
    registry.setState(world.unrelated, 2);

    QCOMPARE(world.log.count(QStringLiteral("holder disposed")), 2);
    QCOMPARE(world.log.count(QStringLiteral("service torn down")), 0);
    QCOMPARE(registry.read(world.service), service);
}

void TestRegistry::asyncValueGoesFromLoadingToDataOrError_data()
{
    QTest::addColumn<int>("opened");
    QTest::addColumn<bool>("fails");
    QTest::newRow("data") << 5 << false;
    QTest::newRow("error") << -1 << true;
}

void TestRegistry::asyncValueGoesFromLoadingToDataOrError()
{
    QFETCH(int, opened);
    QFETCH(bool, fails);
    World world;
    Registry registry;
    // Set before the first read, so the waiting run captures 10 as its base.
    registry.setState(world.counter, 10);
    QVERIFY(registry.read(world.asyncValue).isLoading());
    QList<AsyncValue<int>::Kind> seen;
    // Registered after the value is already loading, so the only change it should see is the move
    // to data or error.
    auto handle = registry.listen<AsyncValue<int>>(
        world.asyncValue, [&seen](const auto &, const AsyncValue<int> &next) { seen.append(next.kind()); });

    emit world.gate.opened(opened);

    // Waits until the run has published its result.
    QTRY_VERIFY(!registry.read(world.asyncValue).isLoading());
    const AsyncValue<int> value = registry.read(world.asyncValue);
    QCOMPARE(value.hasError(), fails);
    QCOMPARE(seen.size(), 1);
    if (fails) {
        QCOMPARE(value.errorMessage(), QStringLiteral("Exception: negative"));
        QCOMPARE(value.value(), std::nullopt);
    } else {
        QCOMPARE(value.value(), std::optional<int>(15));
    }
}

void TestRegistry::staleAsyncResultsAreDropped()
{
    World world;
    Registry registry;
    QVERIFY(registry.read(world.asyncValue).isLoading());
    // The first run captured 0 and the rebuilt run captured 100; one emit wakes both, giving 1 and
    // 101.
    registry.setState(world.counter, 100); // rebuild while the first run still waits
    QVERIFY(registry.read(world.asyncValue).isLoading());
    QList<int> published;
    auto handle =
        registry.listen<AsyncValue<int>>(world.asyncValue, [&published](const auto &, const auto &next) {
            if (next.hasData())
                published.append(*next.value());
        });

    emit world.gate.opened(1); // both runs wake; only the current one may publish

    QTRY_VERIFY(!registry.read(world.asyncValue).isLoading());
    QCOMPARE(registry.read(world.asyncValue).value(), std::optional<int>(101));
    // Gives a late publish from the stale run time to arrive, so the check shows it was dropped,
    // not just slow.
    QTest::qWait(50);
    QCOMPARE(published, QList<int>({101}));
}

void TestRegistry::listenersSeePreviousAndNext()
{
    World world;
    Registry registry;
    QList<QPair<std::optional<int>, int>> calls;
    // The third argument asks for an immediate call with no previous value, which produces the
    // (nullopt, 0) entry.
    auto handle = registry.listen<int>(
        world.doubled,
        [&calls](const std::optional<int> &previous, int next) {
            calls.append({previous, next});
        },
        true);
    // Counter 1 makes doubled 2: the call (0, 2). Setting 1 again changes nothing, and after
    // cancel the move to 4 is not recorded.
    registry.setState(world.counter, 1);
    registry.setState(world.counter, 1);
    handle.cancel();
    registry.setState(world.counter, 2);

    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].first, std::nullopt);
    QCOMPARE(calls[0].second, 0);
    QCOMPARE(calls[1].first, std::optional<int>(0));
    QCOMPARE(calls[1].second, 2);
}

// Builds the test's main without a GUI application; no windows are created here.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
