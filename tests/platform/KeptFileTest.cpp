// A file is leased only on a file system where the lease sees every writer;
// anywhere else a lease could hold while the file changes beneath it.
#include "platform/KeptFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace {

TEST(KeptFileTest, LeasesOnlyOnFileSystemsWhereTheySeeEveryWriter)
{
    const struct {
        const char* what;
        quint32 type;
        bool sees;
    } fileSystems[] = {
        {"ext2, ext3, ext4", EXT4_SUPER_MAGIC, true},
        {"XFS", XFS_SUPER_MAGIC, true},
        {"Btrfs", BTRFS_SUPER_MAGIC, true},
        {"F2FS", F2FS_SUPER_MAGIC, true},
        {"tmpfs", TMPFS_MAGIC, true},
        {"FUSE (bindfs, sshfs)", FUSE_SUPER_MAGIC, false},
        {"overlay", OVERLAYFS_SUPER_MAGIC, false},
        {"eCryptfs", ECRYPTFS_SUPER_MAGIC, false},
        {"NFS", NFS_SUPER_MAGIC, false},
        {"SMB", CIFS_SUPER_MAGIC, false},
        {"SMB2", SMB2_SUPER_MAGIC, false},
        {"9p", V9FS_MAGIC, false},
        {"Ceph", CEPH_SUPER_MAGIC, false},
    };
    for (const auto& fileSystem : fileSystems)
        EXPECT_EQ(KeptFile::seesEveryWriter(fileSystem.type), fileSystem.sees) << fileSystem.what;

    // The machine's own folders: the temporary one and the one in memory.
    for (const QString& base : {testenv::root(), QStringLiteral("/dev/shm")}) {
        QTemporaryDir dir(base + QStringLiteral("/kept-XXXXXX"));
        if (!dir.isValid())
            continue;
        const QString path = dir.filePath(QStringLiteral("file"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("written");
        file.close();
        struct statfs info {};
        ASSERT_EQ(::statfs(QFile::encodeName(path).constData(), &info), 0);
        const KeptFile kept =
            KeptFile::lease(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(kept.unchanged(), KeptFile::seesEveryWriter(quint32(info.f_type)))
            << base.toStdString() << ", file system " << std::hex << info.f_type;
    }
}

} // namespace
