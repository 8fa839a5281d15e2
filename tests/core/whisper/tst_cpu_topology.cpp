// The recognition's thread count: one per physical core, read from a
// sysfs-like CPU folder (made up here) or from /proc/cpuinfo text.

#include "core/whisper/cpu_topology.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// One logical CPU as written into its cpuN folder: package id, core id and online state.
struct Cpu {
    int package;
    int core;
    int online; // -1: no "online" file, as for cpu0
};

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failing QVERIFY returns only from this helper; the failure is recorded and the caller
    // carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each value is followed by a newline, as sysfs files are.
    file.write(text + '\n');
}

// A CPU folder with one cpuN per entry, plus the folders sysfs keeps beside them.
void makeCpuFolder(const QString &root, const QList<Cpu> &cpus)
{
    // Folders are named by list position, so entry i becomes cpu<i>.
    for (int i = 0; i < cpus.size(); ++i) {
        const QString cpu = root + QStringLiteral("/cpu%1").arg(i);
        write(cpu + QStringLiteral("/topology/physical_package_id"), QByteArray::number(cpus[i].package));
        write(cpu + QStringLiteral("/topology/core_id"), QByteArray::number(cpus[i].core));
        if (cpus[i].online >= 0)
            write(cpu + QStringLiteral("/online"), QByteArray::number(cpus[i].online));
    }
    // These folders start with "cpu" but are no CPU, so a row's count comes out right only if the
    // reader passes over them.
    QDir().mkpath(root + QStringLiteral("/cpufreq"));
    QDir().mkpath(root + QStringLiteral("/cpuidle"));
    // The top-level online range names every CPU, e.g. "0-3" for four, offline ones included, so
    // the offline rows' expected counts rest on the per-CPU online files.
    write(root + QStringLiteral("/online"), "0-" + QByteArray::number(cpus.size() - 1));
}

} // namespace

Q_DECLARE_METATYPE(Cpu)

class TestCpuTopology : public QObject {
    Q_OBJECT

private slots:
    void coresFromTheCpuFolder_data();
    void coresFromTheCpuFolder();
    void unreadableFolderGivesNothing();
    void coresFromCpuInfo_data();
    void coresFromCpuInfo();
    void recognitionThreadsStayWithinTheUsableCpus();
};

void TestCpuTopology::coresFromTheCpuFolder_data()
{
    QTest::addColumn<QList<Cpu>>("cpus");
    QTest::addColumn<int>("cores");
    QTest::newRow("one thread per core") << QList<Cpu>{{0, 0, -1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}} << 4;
    // Linux numbers SMT siblings after all the first threads.
    QTest::newRow("two threads per core")
        << QList<Cpu>{{0, 0, -1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}}
        << 4;
    // Core ids 0 and 1 appear in both packages; the distinct (package, core) pairs number 4, where
    // core ids alone would give 2.
    QTest::newRow("two packages reuse core ids")
        << QList<Cpu>{{0, 0, -1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}}
        << 4;
    QTest::newRow("an offline core does not count")
        << QList<Cpu>{{0, 0, -1}, {0, 1, 1}, {0, 2, 0}, {0, 3, 1}} << 3;
    // cpu1 and cpu3 are core 1's two threads and both are offline; core 0 counts once, with cpu0
    // having no online file and cpu2 online, so 1.
    QTest::newRow("both siblings of a core offline")
        << QList<Cpu>{{0, 0, -1}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}} << 1;
}

void TestCpuTopology::coresFromTheCpuFolder()
{
    QFETCH(QList<Cpu>, cpus);
    QFETCH(int, cores);
    QTemporaryDir root;
    makeCpuFolder(root.path(), cpus);
    QCOMPARE(CpuTopology::physicalCores(root.path()), cores);
}

// A missing folder gives 0; so do cpuN folders without topology files, rather than one core per
// folder.
void TestCpuTopology::unreadableFolderGivesNothing()
{
    QTemporaryDir root;
    QCOMPARE(CpuTopology::physicalCores(root.filePath(QStringLiteral("missing"))), 0);
    // CPUs without topology files (as some containers show them).
    QDir().mkpath(root.filePath(QStringLiteral("cpu0")));
    QDir().mkpath(root.filePath(QStringLiteral("cpu1")));
    QCOMPARE(CpuTopology::physicalCores(root.path()), 0);
}

void TestCpuTopology::coresFromCpuInfo_data()
{
    QTest::addColumn<QByteArray>("cpuInfo");
    QTest::addColumn<int>("cores");
    // Eight processors with core id i % 4 on physical id 0 give the pairs (0,0) to (0,3) twice
    // each, so 4 cores.
    QByteArray smt;
    for (int i = 0; i < 8; ++i)
        smt += "processor\t: " + QByteArray::number(i) + "\nmodel name\t: Some CPU @ 3.00GHz\n" +
               "physical id\t: 0\ncore id\t\t: " + QByteArray::number(i % 4) + "\ncpu cores\t: 4\n\n";
    QTest::newRow("eight threads on four cores") << smt << 4;
    // The pairs are (0,0), (1,0) and (0,1): 3 cores.
    QTest::newRow("two packages")
        << QByteArray("processor : 0\nphysical id : 0\ncore id : 0\n\nprocessor : 1\nphysical id : 1\n"
                      "core id : 0\n\nprocessor : 2\nphysical id : 0\ncore id : 1\n")
        << 3;
    // Two processors but no core id lines give 0, not 2.
    QTest::newRow("no core ids (some virtual machines)")
        << QByteArray("processor : 0\nmodel name : CPU\n\nprocessor : 1\nmodel name : CPU\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestCpuTopology::coresFromCpuInfo()
{
    QFETCH(QByteArray, cpuInfo);
    QFETCH(int, cores);
    QCOMPARE(CpuTopology::physicalCoresInCpuInfo(cpuInfo), cores);
}

void TestCpuTopology::recognitionThreadsStayWithinTheUsableCpus()
{
    const int threads = CpuTopology::recognitionThreads();
    QVERIFY(threads >= 1);
    QVERIFY(threads <= std::max(1, QThread::idealThreadCount()));
    // This reads the real sysfs folder of the machine running the test; where it yields 0, only
    // the bounds above are checked.
    const int cores = CpuTopology::physicalCores(QStringLiteral("/sys/devices/system/cpu"));
    if (cores > 0)
        QCOMPARE(threads, std::min(cores, std::max(1, QThread::idealThreadCount())));
    QCOMPARE(CpuTopology::recognitionThreads(), threads); // worked out once
}

QTEST_GUILESS_MAIN(TestCpuTopology)
#include "tst_cpu_topology.moc"
