#pragma once

#include <QString>

// How many threads a recognition gets: one per physical core. SMT siblings
// share a core's vector units, and on a busy machine more threads than cores
// make whisper.cpp's OpenMP team wait at its barriers, so a run with a thread
// per logical CPU is slower than one with a thread per core.
namespace CpuTopology {

// Distinct (package, core) pairs among the online CPUs listed under
// `cpuFolder` (laid out like /sys/devices/system/cpu); 0 when none can be read.
int physicalCores(const QString &cpuFolder);

// Distinct (physical id, core id) pairs in a /proc/cpuinfo text; 0 when it
// names none.
int physicalCoresInCpuInfo(const QByteArray &cpuInfo);

// physicalCores of the running machine (sysfs, then /proc/cpuinfo), never more
// than the CPUs this process may run on; QThread::idealThreadCount() when
// neither can be read. Worked out once.
int recognitionThreads();

} // namespace CpuTopology
