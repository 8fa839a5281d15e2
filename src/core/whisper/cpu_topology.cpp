/*
 * Counts physical cores so that recognition gets one thread per core. sysfs is read first: each
 * online cpuN directory gives a (package, core) pair, and the set of pairs drops SMT siblings.
 * When that yields nothing, the same pairs are gathered from /proc/cpuinfo blocks.
 * recognitionThreads combines the count with the usable CPU count once and caches the result.
 */
#include "cpu_topology.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Reads the whole file and trims it, because sysfs values end in a newline. A file that cannot be
// opened, or text that is not an integer, gives none.
std::optional<int> readNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int value = file.readAll().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

int CpuTopology::physicalCores(const QString &cpuFolder)
{
    // Only names like cpu0 or cpu12 match, so sibling directories such as cpufreq or cpuidle are
    // skipped.
    static const QRegularExpression cpuName(QStringLiteral("^cpu[0-9]+$"));
    QSet<std::pair<int, int>> cores;
    const QDir folder(cpuFolder);
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!cpuName.match(name).hasMatch())
            continue;
        const QString cpu = folder.filePath(name);
        // cpu0 often has no "online" file: it cannot be taken offline.
        if (readNumber(cpu + QStringLiteral("/online")).value_or(1) == 0)
            continue;
        const std::optional<int> package = readNumber(cpu + QStringLiteral("/topology/physical_package_id"));
        const std::optional<int> core = readNumber(cpu + QStringLiteral("/topology/core_id"));
        // A CPU that lacks either topology file is not counted. A core_id repeats across sockets,
        // which is why the package is part of the key: two sockets with core ids 0 to 3 give 8
        // pairs, not 4.
        if (package && core)
            cores.insert({*package, *core});
    }
    // A missing or unreadable folder gives an empty set and so 0, which is the fallback signal.
    return int(cores.size());
}

int CpuTopology::physicalCoresInCpuInfo(const QByteArray &cpuInfo)
{
    QSet<std::pair<int, int>> cores;
    int package = 0;
    std::optional<int> core;
    // Closes one processor block. Its pair is counted only if it named a core id, and both values
    // are cleared for the next block. "physical id" defaults to 0 for texts that omit it.
    const auto endOfProcessor = [&] {
        if (core)
            cores.insert({package, *core});
        package = 0;
        core.reset();
    };
    for (const QByteArray &line : cpuInfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The blank line between processor blocks has no colon, so it ends a block. Calling this
        // twice in a row is harmless because core has been reset.
        if (colon < 0) {
            endOfProcessor();
            continue;
        }
        const QByteArray key = line.left(colon).trimmed();
        bool ok = false;
        const int value = line.mid(colon + 1).trimmed().toInt(&ok);
        if (key == "physical id" && ok)
            package = value;
        else if (key == "core id" && ok)
            core = value;
    }
    // Counts the last block when the text does not end with a blank line. Two SMT blocks that both
    // say physical id 0 and core id 0 insert the same pair, so the result is 1.
    endOfProcessor();
    return int(cores.size());
}

int CpuTopology::recognitionThreads()
{
    // The static initialiser runs the probe once, on the first call, and every later call returns
    // the cached value.
    static const int threads = [] {
        // Honours the process's CPU affinity on Linux.
        const int usable = std::max(1, QThread::idealThreadCount());
        int cores = physicalCores(QStringLiteral("/sys/devices/system/cpu"));
        if (cores == 0) {
            QFile cpuInfo(QStringLiteral("/proc/cpuinfo"));
            if (cpuInfo.open(QIODevice::ReadOnly))
                cores = physicalCoresInCpuInfo(cpuInfo.readAll());
        }
        // The core count is capped by the usable CPUs. For example, 8 cores with an affinity of 4
        // CPUs gives 4, and 0 readable cores gives the usable count itself.
        return cores > 0 ? std::min(cores, usable) : usable;
    }();
    return threads;
}
