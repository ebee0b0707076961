/*
 * Locates the user's standard folders and installed applications, and tests, lists, creates and
 * removes files and directories. Application lookups build a list of XDG directories in order of
 * precedence, read desktop-entry files from them group by group and return the path of the first
 * matching file, or an empty string. The folder getters resolve symbolic links where the folder
 * exists. Nothing is cached between calls, so each answer reflects the environment and the disk at
 * that moment.
 */
#include "KD_Func.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "KdFileSystem.h"

namespace {

QString resolved(const QString& path) {
    if (path.isEmpty()) return {};
    // canonicalFilePath() is empty for a path that does not exist; the path is then returned as
    // given.
    QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// The size test keeps the root "/" from becoming empty.
QString stripTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The order is the precedence: the user's directory comes first and so overrides the system ones.
// A variable that is set but empty counts as unset. With both data variables empty the result is
// ~/.local/share, /usr/local/share and /usr/share.
QStringList xdgDirs(const char* homeVar, const QString& homeDefault, const char* dirsVar, const QString& dirsDefault) {
    QStringList dirs;
    QString home = qEnvironmentVariable(homeVar);
    dirs << (home.isEmpty() ? QDir::homePath() + homeDefault : home);
    QString list = qEnvironmentVariable(dirsVar);
    if (list.isEmpty()) list = dirsDefault;
    for (const QString& d : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) dirs << d;
    return dirs;
}

QStringList applicationDirs() {
    QStringList dirs;
    for (const QString& d : xdgDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                    QStringLiteral("/usr/local/share:/usr/share")))
        dirs << d + QStringLiteral("/applications");
    return dirs;
}

// Key = value lines of one group of a desktop-entry style file.
QHash<QString, QString> readGroup(const QString& path, const QString& group) {
    // A file that cannot be opened gives an empty table, the same as a missing group.
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup) continue;
        int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' or with nothing before it. The split is at the first '=', so a
        // value may contain more of them.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The first occurrence of a key wins. A localised key such as Name[ja] is a key of its own
        // and does not replace Name.
        if (!values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

QString desktopEntryPath(const QString& desktopId) {
    for (const QString& dir : applicationDirs()) {
        const QString candidate = dir + QLatin1Char('/') + desktopId;
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return {};
}

// Goes through the directories in order of precedence, subdirectories included, and returns the
// first entry the predicate accepts.
template <class Match>
QString findDesktopEntry(Match match) {
    for (const QString& dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        // QDirIterator promises no order; sorting makes the choice among several matches
        // repeatable.
        files.sort();
        for (const QString& file : files) {
            const auto entry = readGroup(file, QStringLiteral("Desktop Entry"));
            if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) continue;
            if (match(entry)) return file;
        }
    }
    return {};
}

}  // namespace

QString KD_Func::defaultDesktopPath() {
    return resolved(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString KD_Func::defaultDocumentFolder() {
    return resolved(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString KD_Func::defaultAppFolder() {
    return QStringLiteral("/usr/share/applications");
}

// Pictures in the home directory is preferred over the configured folder, which is created if
// needed. The returned path may still not exist, when no location is known or creation fails.
QString KD_Func::defaultPictureFolder() {
    const QString inHome = QDir::homePath() + QStringLiteral("/Pictures");
    if (isExistsFile(inHome)) return resolved(inHome);
    const QString userPictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (userPictures.isEmpty()) return inHome;
    if (isDirectory(userPictures) || QDir().mkpath(userPictures)) return resolved(userPictures);
    return userPictures;
}

// The comparison is exact and case-sensitive, against the unlocalised Name. The result is the path
// of the .desktop file, not of the program.
QString KD_Func::applicationPathNamed(const QString& name) {
    if (name.isEmpty()) return {};
    return findDesktopEntry([&](const QHash<QString, QString>& entry) {
        return entry.value(QStringLiteral("Name")) == name;
    });
}

QString KD_Func::defaultEvernotePath() {
    return applicationPathNamed(QStringLiteral("Evernote"));
}

// The user's and system configuration lists are read before those beside the applications. Within
// a list the ids are tried in order, and an id without an installed desktop entry is passed over.
QString KD_Func::defaultMailAppPath() {
    static const QString kScheme = QStringLiteral("x-scheme-handler/mailto");
    QStringList lists;
    for (const QString& d : xdgDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS",
                                    QStringLiteral("/etc/xdg")))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : applicationDirs()) lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& list : lists) {
        const QString ids = readGroup(list, QStringLiteral("Default Applications")).value(kScheme);
        for (const QString& id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString path = desktopEntryPath(id.trimmed());
            if (!path.isEmpty()) return path;
        }
    }
    // With no usable default, any application that declares the mail scheme will do. Splitting at
    // ';' compares whole types, so a longer type that merely contains the scheme does not match.
    return findDesktopEntry([](const QHash<QString, QString>& entry) {
        return entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';')).contains(kScheme);
    });
}

bool KD_Func::isExistsFile(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool KD_Func::isDirectory(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool KD_Func::isRemoveFile(const QString& path) {
    // A path with nothing there answers false before any removal is tried.
    if (KdFileSystem::entryKind(path) == KdFileSystem::EntryKind::Missing) return false;
    return KdFileSystem::removeTreeNoFollow(path);
}

bool KD_Func::isReadableWritableDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st;
    const QByteArray p = QFile::encodeName(path);
    if (::stat(p.constData(), &st) != 0) return false;
    // Both owner bits must be set as well as access() succeeding. Mode 0500 fails here (0500 &
    // 0600 is 0400) even for root, whom access() would let through; mode 0700 of another owner
    // passes here and is refused below.
    if ((st.st_mode & 0600) != 0600) return false;
    return ::access(p.constData(), R_OK | W_OK) == 0;
}

// No value means the path is not a directory, while an empty list means no files were found. The
// entries are bare names without the path, hidden files included.
std::optional<QStringList> KD_Func::directoryFilesAtPath(const QString& path) {
    if (!isDirectory(path)) return std::nullopt;
    QDir dir(path);
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool KD_Func::isLibraryDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    const QStringList libraries = {QDir::homePath() + QStringLiteral("/Library"), QStringLiteral("/Library"),
                                   QStringLiteral("/Network/Library"), QStringLiteral("/System/Library")};
    QString current = stripTrailingSlashes(QDir::cleanPath(path));
    // Climbs one parent at a time, so the path itself and anything below a library count:
    // /Library/Fonts/x, /Library/Fonts, then /Library matches. The comparison is on text alone;
    // symbolic links are not resolved.
    while (!current.isEmpty() && current != QLatin1String("/") && current != QLatin1String(".")) {
        for (const QString& library : libraries)
            if (current == QDir::cleanPath(library)) return true;
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) break;
        current = current.left(slash);
    }
    return false;
}

bool KD_Func::isDisplaysDirectory(const QString& path) {
    if (path.isEmpty() || !isDirectory(path)) return false;
    const QString p = stripTrailingSlashes(path);
    // Rejects a folder named Library anywhere, not just the fixed ones isLibraryDirectory knows.
    if (p.endsWith(QStringLiteral("/Library"))) return false;
    if (isLibraryDirectory(p)) return false;
    if (p.endsWith(QStringLiteral("/System"))) return false;
    // Excludes the temporary directory itself, but not the folders inside it.
    if (p == stripTrailingSlashes(QDir::tempPath())) return false;
    // One hidden component anywhere is enough to reject the path, so a plain folder below ~/.cache
    // is rejected too.
    for (const QString& component : p.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (component.startsWith(QLatin1Char('.'))) return false;
    return true;
}

// Creates missing parents from the root down: for /a/b/c it handles /a, /a/b and /a/b/c in turn.
// Relative paths that do not exist yet are refused. Directories made before a failure stay behind.
bool KD_Func::checkAndMakeTargetDirectory(const QString& path) {
    if (isDirectory(path)) return true;
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) return false;
    QString partial;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + component;
        if (isDirectory(partial)) continue;
        // EEXIST is tolerated because another process may create the directory after the test
        // above. The check that follows catches the case where the existing entry is not a
        // directory.
        if (::mkdir(QFile::encodeName(partial).constData(), 0777) != 0 && errno != EEXIST) return false;
        if (!isDirectory(partial)) return false;
    }
    return isDirectory(path);
}
