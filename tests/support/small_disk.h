#pragma once

// A folder with little room, to fill on purpose. As root it is a small
// tmpfs mounted in the test process's own mount namespace (it vanishes with
// the process and nobody else sees it): writes then fail with "No space left
// on device" as on a full disk. Without the right to mount, the process's
// file size limit (RLIMIT_FSIZE) stands in: writes past it fail with "File
// too large", which takes the same paths. And a folder nothing can be
// written into.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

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

    static bool mountsIsolated() { return s_isolated; }

private:
    static inline bool s_isolated = false;
    QTemporaryDir m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_previousLimit{};
};

// Makes an existing folder read-only while it lives: nothing can be created
// in it or removed from it. Root writes past any permission, so as root the
// folder is bound read-only onto itself in the test process's own mount
// namespace (SmallDisk::isolateMounts first); otherwise its write permission
// is taken away.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path)
    {
        const QByteArray native = QFile::encodeName(path);
        if (::geteuid() == 0) {
            m_mounted = SmallDisk::mountsIsolated() &&
                        ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (m_mounted && ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                     nullptr) != 0) {
                ::umount2(native.constData(), MNT_DETACH);
                m_mounted = false;
            }
            return;
        }
        m_previous = QFile::permissions(path);
        m_restricted = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        if (m_restricted)
            QFile::setPermissions(m_path, m_previous);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isValid() const { return m_mounted || m_restricted; }
    // What the system says to a write there.
    static QString refusal()
    {
        return ::geteuid() == 0 ? QStringLiteral("Read-only file system")
                                : QStringLiteral("Permission denied");
    }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_restricted = false;
    QFileDevice::Permissions m_previous;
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
