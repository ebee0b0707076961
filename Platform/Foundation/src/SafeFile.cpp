#include "Foundation/SafeFile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kd {

int createExclusive(const QString& path, mode_t mode) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system does not know RENAME_NOREPLACE: a hard link fails on an existing
    // destination just as well. Folders cannot be linked; they are refused here.
    if (::link(from, to) != 0) {
        if (errno == EPERM) errno = EXDEV;  // no hard links here: let the caller copy
        return -1;
    }
    if (::unlink(from) != 0) {
        const int saved = errno;
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

namespace {

// An older damaged copy is kept too: the next free of <name>.damaged, <name>.damaged.2, ...
QString damagedName(const QString& path, int n) {
    return path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
}

}  // namespace

QString setAsideDamaged(const QString& path) {
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n < 1000; ++n) {
        const QString aside = damagedName(path, n);
        if (renameNoReplace(from.constData(), QFile::encodeName(aside).constData()) == 0) return aside;
        if (errno != EEXIST) break;
    }
    return QString();
}

QString keepDamagedCopy(const QString& path) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = source.readAll();
    for (int n = 1; n < 1000; ++n) {
        const QString copy = damagedName(path, n);
        const int fd = createExclusive(copy, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return QString();
        }
        QFile out;
        const bool ok = out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                        out.write(bytes) == bytes.size() && out.flush();
        out.close();
        if (ok) return copy;
        ::unlink(QFile::encodeName(copy).constData());
        return QString();
    }
    return QString();
}

}  // namespace kd
