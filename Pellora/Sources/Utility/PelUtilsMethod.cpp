/*
 * Keeps the user's private cache folders, moves and reads files, edits and searches short strings,
 * and turns 1-bit images. The folder paths all start from userTemporaryDirectory(), so page files,
 * the Multi and Mail subfolders, plug-in folders and the instance lock share one base. The page
 * folder has to exist, normally through createTmpFolder(), before page files or subfolders can be
 * made in it. State shared between calls is limited to the remembered plug-in folder, the
 * replaceable rename function and the descriptor that holds the instance lock.
 */
#include "PelUtilsMethod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KD_Func.h"
#include "KdFileSystem.h"
#include "PelUtilsTesting.h"

namespace {

// Guards gPluginFolder, which createAndSendPluginFolderPath() both replaces and reads.
QMutex gPluginFolderLock;
QString gPluginFolder;

// enhancedMovePath() tries this first and reads the errno it leaves. No lock protects it, so it
// may be swapped only while no move is running.
KdFileSystem::RenameFunction gRename = &KdFileSystem::renameNoReplace;

bool isRealDirectory(const QString& path) {
    return KdFileSystem::entryKind(path) == KdFileSystem::EntryKind::Directory;
}

// Never creates the page folder itself, so a call after removeTmpFolder() does not bring that
// folder back.
QString subfolder(const QString& name) {
    const QString base = PelUtilsMethod::tmpImageFolderPath();
    if (!isRealDirectory(base)) return {};
    const QString path = base + QLatin1Char('/') + name;
    return KdFileSystem::makePrivateDirectory(path) ? path : QString();
}

// The folders this application makes in its temporary folder: page folders
// ("Pel_<device>_Tmp") and send-to-plug-in folders (an upper-case UUID).
bool isOwnTemporaryFolder(const QString& name) {
    // Has to match the name built in tmpImageFolderPath(); otherwise claimTemporaryDirectory()
    // would no longer recognise leftover page folders.
    if (name.startsWith(QLatin1String("Pel_")) && name.endsWith(QLatin1String("_Tmp"))) return true;
    // A UUID without braces has 32 hexadecimal digits and 4 dashes, 36 characters in all.
    if (name.size() != 36) return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The groups are 8-4-4-4-12 digits long, which puts the dashes at 8, 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Lower-case digits are refused on purpose: createAndSendPluginFolderPath() upper-cases
        // its names, and anything else in the base folder must survive the clean-up.
        if (dash ? c != QLatin1Char('-')
                 : !((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than offered. If it takes 4 of 10, p moves on by 4 and the
        // next round offers the remaining 6.
        ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            // A signal arrived before anything was written, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The cross-device half of a move: a new destination with the source's contents, mode and
// modification time. On any failure the partial destination is removed again.
bool copyIntoNewFile(const QString& source, const QString& destination) {
    // The whole file is read into memory before the destination is created, so an unreadable
    // source leaves nothing behind.
    const std::optional<QByteArray> contents = PelUtilsMethod::dataFromPath(source);
    if (!contents) return false;
    struct stat st;
    if (::stat(QFile::encodeName(source).constData(), &st) != 0) return false;
    // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
    // also carries.
    const int fd = KdFileSystem::createExclusive(destination, st.st_mode & 07777);
    if (fd < 0) return false;
    // futimens() expects the access time first and the modification time second.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The order matters: fchmod() restores bits that the umask may have cleared at creation, and
    // the times come last because writing changes the modification time.
    bool ok = writeAll(fd, *contents) && ::fchmod(fd, st.st_mode & 07777) == 0 && ::futimens(fd, times) == 0;
    // close() stands first so that it runs even after a failure; it can also report a late write
    // error.
    ok = (::close(fd) == 0) && ok;
    // Only reached with a file created above, so a destination that somebody else made is not
    // deleted here.
    if (!ok) ::unlink(QFile::encodeName(destination).constData());
    return ok;
}

}  // namespace

namespace PelUtilsTesting {
KdFileSystem::RenameFunction setRenameFunction(KdFileSystem::RenameFunction fn) {
    KdFileSystem::RenameFunction old = gRename;
    // gRename is never left null, so enhancedMovePath() can call it without a test.
    gRename = fn ? fn : &KdFileSystem::renameNoReplace;
    return old;
}
}  // namespace PelUtilsTesting

// ---- Temporary folders -----------------------------------------------------------------

QString PelUtilsMethod::userTemporaryDirectory() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative value counts as unset, as the XDG base directory rules ask; the folder would
    // otherwise depend on the working directory.
    if (cache.isEmpty() || !cache.startsWith(QLatin1Char('/'))) cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/Pellora");
}

QString PelUtilsMethod::tmpImageFolderPath() {
    const QString device = objectFromInfoDict(QStringLiteral("KDDeviceName")).toString();
    // A missing key gives an empty device name and thus "Pel__Tmp", which isOwnTemporaryFolder()
    // still accepts.
    return userTemporaryDirectory() + QStringLiteral("/Pel_%1_Tmp").arg(device);
}

QString PelUtilsMethod::tmpBaseImageFilePath() {
    return tmpImageFolderPath() + QStringLiteral("/tmpImg_%d");
}

QString PelUtilsMethod::tmpImageFilePath(int index) {
    // Must give the same name as tmpBaseImageFilePath() with its %d filled in; index 3 gives
    // "tmpImg_3".
    return tmpImageFolderPath() + QStringLiteral("/tmpImg_") + QString::number(index);
}

int PelUtilsMethod::createTmpImageFile(int index) {
    if (!isRealDirectory(tmpImageFolderPath())) {
        // Gives callers that read errno a definite reason for this early exit.
        errno = ENOENT;
        return -1;
    }
    return KdFileSystem::createExclusive(tmpImageFilePath(index), 0600);
}

bool PelUtilsMethod::createTmpFolder(bool newPluginFolder) {
    const QString folder = tmpImageFolderPath();
    // Old page files have to go first, because createTmpImageFile() refuses a number whose file
    // still exists.
    KdFileSystem::removeTreeNoFollow(folder);
    const QString base = userTemporaryDirectory();
    // Makes only the parent, such as ~/.cache, with ordinary permissions. The base itself is left
    // to makePrivateDirectory().
    QDir().mkpath(QFileInfo(base).path());
    const bool made = KdFileSystem::makePrivateDirectory(base) && KdFileSystem::makePrivateDirectory(folder);
    // Runs even when the folders could not be made, and its own outcome does not affect the
    // answer.
    createAndSendPluginFolderPath(newPluginFolder);
    return made;
}

void PelUtilsMethod::removeTmpFolder() {
    const QString folder = tmpImageFolderPath();
    if (isRealDirectory(folder)) KdFileSystem::removeTreeNoFollow(folder);
}

int PelUtilsMethod::claimTemporaryDirectory() {
    static std::mutex claimLock;
    static int instanceLock = -1;
    std::lock_guard<std::mutex> guard(claimLock);
    // Already claimed. A failed attempt leaves -1 here, so a later call tries again.
    if (instanceLock >= 0) return 0;
    const QString base = userTemporaryDirectory();
    QDir().mkpath(QFileInfo(base).path());
    if (!KdFileSystem::makePrivateDirectory(base)) return 0;
    const QByteArray lockPath = QFile::encodeName(base + QStringLiteral("/.instances.lock"));
    // O_CLOEXEC keeps started programs from inheriting the descriptor and holding the lock after
    // this process ends. O_NOFOLLOW makes the open fail when the lock file is a symbolic link.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    int removed = 0;
    // Every running instance holds the lock shared: getting it alone means none runs, so
    // nothing here is in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const QStringList names = QDir(base).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            if (isOwnTemporaryFolder(name) && KdFileSystem::removeTreeNoFollow(base + QLatin1Char('/') + name))
                ++removed;
        }
    }
    ::flock(fd, LOCK_SH);
    // The descriptor stays open on purpose: the kernel drops the lock when the process ends, even
    // if it was killed.
    instanceLock = fd;
    return removed;
}

QString PelUtilsMethod::createAndMultiFolderPath() { return subfolder(QStringLiteral("Multi")); }

QString PelUtilsMethod::createAndMailFolderPath() { return subfolder(QStringLiteral("Mail")); }

void PelUtilsMethod::removeMultiFolder() {
    // The path is built here rather than through subfolder(), which would create the folder just
    // to remove it.
    const QString path = tmpImageFolderPath() + QStringLiteral("/Multi");
    if (isRealDirectory(path)) KdFileSystem::removeTreeNoFollow(path);
}

QString PelUtilsMethod::createAndSendPluginFolderPath(bool makeNew) {
    QMutexLocker lock(&gPluginFolderLock);
    if (makeNew) {
        const QString base = userTemporaryDirectory();
        QDir().mkpath(QFileInfo(base).path());
        QString folder = base + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // The fallback is the picture folder, so a remembered path is not necessarily a temporary
        // one that may be deleted.
        if (!KdFileSystem::makePrivateDirectory(base) || !KdFileSystem::makePrivateDirectory(folder))
            folder = KD_Func::defaultPictureFolder();
        gPluginFolder = folder;
    }
    return gPluginFolder;
}

// ---- Files -----------------------------------------------------------------------------

qint64 PelUtilsMethod::fileBytesByPath(const QString& path) {
    if (path.isEmpty()) return 0;
    struct stat st;
    // An empty file also gives 0, so the answer cannot tell missing from empty.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return static_cast<qint64>(st.st_size);
}

std::optional<QByteArray> PelUtilsMethod::dataFromPath(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so a partial read is caught here. An
    // empty file still gives a value, an empty array.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool PelUtilsMethod::enhancedMovePath(const QString& source, const QString& destination) {
    if (source.isEmpty() || destination.isEmpty() || !KD_Func::isExistsFile(source)) return false;
    // Never replace: an existing destination (or a link planted there) stops the move.
    if (KdFileSystem::entryKind(destination) != KdFileSystem::EntryKind::Missing) return false;
    if (gRename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0) return true;
    // Only a move between file systems can be helped by copying; every other error ends the move
    // with the source untouched.
    if (errno != EXDEV) return false;
    if (!copyIntoNewFile(source, destination)) return false;
    // The source goes last, so a failed copy never costs the only complete file.
    if (KD_Func::isExistsFile(source)) ::unlink(QFile::encodeName(source).constData());
    return true;
}

// ---- Names and strings -----------------------------------------------------------------

std::optional<QString> PelUtilsMethod::deleteSpaceHeadAndTail(const QString& string) {
    if (string.isEmpty()) return std::nullopt;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // The range is half open. For " ab\t" begin stops at 1 and end at 3, giving "ab"; for blanks
    // alone begin reaches end and the result is "".
    qsizetype begin = 0, end = string.size();
    while (begin < end && blank(string[begin])) ++begin;
    while (end > begin && blank(string[end - 1])) --end;
    return QString(string.constData() + begin, end - begin);
}

bool PelUtilsMethod::isHeadCharDotInString(const QString& string) {
    return !string.isEmpty() && string.front() == QLatin1Char('.');
}

bool PelUtilsMethod::isValidNameInString(const QString& string) {
    static const QString kNotAllowed = QStringLiteral("\u00A5/:*?<>|\"");
    for (QChar c : string)
        if (kNotAllowed.contains(c)) return false;
    // An empty name also gets here and counts as valid.
    return true;
}

std::optional<QString> PelUtilsMethod::deleteString(const QString& part, const QString& text) {
    // indexOf() would find an empty part at position 0, so it is ruled out first.
    if (part.isEmpty()) return std::nullopt;
    const qsizetype at = text.indexOf(part);
    if (at < 0) return std::nullopt;
    QString result = text;
    // Removes one occurrence only: "ab" taken from "xabab" leaves "xab".
    result.remove(at, part.size());
    return result;
}

PelRange PelUtilsMethod::rangeOfCharInStrByOption(const QString& characters, const QString& text, int options) {
    if (characters.isEmpty() || text.isEmpty()) return {0, 0};
    const Qt::CaseSensitivity cs = (options & CaseInsensitiveSearch) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // `characters` is a set, not a word: each character of the text is looked up in it separately.
    auto matches = [&](qsizetype i) { return characters.contains(text[i], cs); };
    const qsizetype n = text.size();
    // With characters "ab" and text "xbya", a forward search gives {1, 1} and a backward one {3,
    // 1}. Anchored, only the end where the search starts is tested: forward finds nothing at "x",
    // backward gives {3, 1}.
    if (options & BackwardsSearch) {
        if (options & AnchoredSearch) return matches(n - 1) ? PelRange{n - 1, 1} : PelRange{PelRange::kNotFound, 0};
        for (qsizetype i = n - 1; i >= 0; --i)
            if (matches(i)) return {i, 1};
    } else {
        if (options & AnchoredSearch) return matches(0) ? PelRange{0, 1} : PelRange{PelRange::kNotFound, 0};
        for (qsizetype i = 0; i < n; ++i)
            if (matches(i)) return {i, 1};
    }
    return {PelRange::kNotFound, 0};
}

// ---- Sizes and images ------------------------------------------------------------------

void PelUtilsMethod::rotate_Image1Bpp(std::uint8_t* dst, int dstLine, const std::uint8_t* src, int srcW, int srcH,
                                      int direct) {
    if (!dst || !src || srcW <= 0 || srcH <= 0) return;
    // Source rows are packed to whole bytes with no further padding: 10 pixels take 2 bytes.
    const int rowBytes = (srcW + 7) / 8;
    // The highest bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5.
    auto pixel = [&](const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
    // Only turns bits on, so each case clears its destination line first.
    auto set = [&](int i) { dst[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7)); };
    switch (direct) {
    case 0:
        // A quarter turn makes lines srcH pixels long. dstLine selects a source column here, so
        // the caller keeps it within 0 to srcW - 1.
        std::memset(dst, 0, static_cast<size_t>((srcH + 7) / 8));
        // Reads the column from the bottom up: with srcH = 3, pixel 0 comes from row 2.
        for (int i = 0; i < srcH; ++i)
            if (pixel(src + static_cast<size_t>(srcH - 1 - i) * rowBytes, dstLine)) set(i);
        break;
    case 1:
        std::memset(dst, 0, static_cast<size_t>((srcH + 7) / 8));
        for (int i = 0; i < srcH; ++i)
            if (pixel(src + static_cast<size_t>(i) * rowBytes, srcW - 1 - dstLine)) set(i);
        break;
    case 2:
        // Mirrors the single row in src; for a whole image the caller passes the rows from last to
        // first.
        std::memset(dst, 0, static_cast<size_t>(rowBytes));
        for (int i = 0; i < srcW; ++i)
            if (pixel(src, srcW - 1 - i)) set(i);
        break;
    default:
        break;
    }
}

QImage PelUtilsMethod::remakeNewImage(const QImage& image) {
    if (image.isNull()) return {};
    // copy() duplicates the pixels, while plain assignment would share them with the source.
    return image.copy();
}

QSizeF PelUtilsMethod::resizeKeepRatio(QSizeF size, QSizeF baseSize) {
    const double w = size.width(), h = size.height(), bw = baseSize.width(), bh = baseSize.height();
    // Written as a negated test so that NaN, which fails every comparison, also returns the size
    // unchanged.
    if (!(w > 0 && h > 0 && bw > 0 && bh > 0)) return size;
    // The smaller factor makes both sides fit: 200 x 100 in 50 x 50 gives 0.25 and thus 50 x 25.
    // Smaller sizes are enlarged the same way.
    const double s = std::min(bw / w, bh / h);
    // Neither side drops below 1, even at the cost of the ratio: 1000 x 2 in 100 x 100 gives 100 x
    // 1, not 100 x 0.2.
    return {std::max(1.0, w * s), std::max(1.0, h * s)};
}
