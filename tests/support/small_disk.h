#pragma once

// A folder with little room, to fill on purpose. As root it is a small
// tmpfs mounted in the test process's own mount namespace (it vanishes with
// the process and nobody else sees it): writes then fail with "No space left
// on device" as on a full disk. Without the right to mount, the process's
// file size limit (RLIMIT_FSIZE) stands in: writes past it fail with "File
// too large", which takes the same paths.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

class SmallDisk {
public:
    // First thing in main(), while the process has one thread: threads made
    // later share the namespace, so they see the small disks too.
    static void isolateMounts()
    {
        s_isolated =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray path = QFile::encodeName(m_folder.path());
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = s_isolated && ::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) == 0;
        if (m_mounted)
            return;
        ::getrlimit(RLIMIT_FSIZE, &m_previousLimit);
        const rlimit small{rlim_t(bytes), m_previousLimit.rlim_max};
        ::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
        m_limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~SmallDisk()
    {
        if (m_limited)
            ::setrlimit(RLIMIT_FSIZE, &m_previousLimit);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted || m_limited; }
    // A real full disk, rather than a size limit per file.
    bool isTmpfs() const { return m_mounted; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    static inline bool s_isolated = false;
    QTemporaryDir m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_previousLimit{};
};

// QTEST_GUILESS_MAIN with the small disks' mount namespace set up first.
#define SMALL_DISK_GUILESS_MAIN(TestObject)                                                                  \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        SmallDisk::isolateMounts();                                                                          \
        QCoreApplication app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
