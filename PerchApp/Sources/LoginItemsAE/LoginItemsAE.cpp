/*
 * Keeps a user's login items as .desktop files in the autostart folder, one file per item. Listing
 * reads each file back into a map with a program URL and two flags; adding writes a file whose
 * Exec value is quoted and then escaped, and reading undoes those two layers in reverse order.
 * Nothing is cached between calls: the folder itself is the shared state. An item is identified by
 * its position in the name-sorted file listing, so an index for removal should come from a listing
 * of the unchanged folder.
 */
#include "LoginItemsAE.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

#include "Foundation/PropertyList.h"

namespace {

const QString kMarkerKey = QStringLiteral("X-KD-PerchApp-LoginItem");
const QString kHiddenEntryKey = QStringLiteral("X-KD-LaunchHidden");

// Sorting by name gives listing and removal the same order, which is what makes an index from one
// usable in the other.
QStringList entryFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
}

// The first word of an Exec value, with the desktop-entry quoting undone.
QString execProgram(const QString& exec) {
    QString word;
    qsizetype i = 0;
    while (i < exec.size() && exec[i].isSpace()) ++i;
    // An opening quote decides how the word ends: at the next unescaped quote, or otherwise at the
    // first whitespace. An empty value yields an empty word.
    const bool quoted = i < exec.size() && exec[i] == u'"';
    if (quoted) ++i;
    for (; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted ? c == u'"' : c.isSpace()) break;
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
            // A literal percent sign is written twice.
            word += c;
            ++i;
        } else {
            word += c;
        }
    }
    return word;
}

QString quoteExec(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        // These four characters need a backslash inside a double-quoted Exec argument; execProgram
        // drops it again.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // In an Exec value a literal percent sign is written twice.
    return quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// Backslashes are doubled first, since doing it after the newline step would also double the
// backslash of each new \n. A program path containing $ has \$ after quoteExec and \\$ here;
// unescapeValue returns \$ and execProgram returns $.
QString escapeValue(QString value) {
    return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// A single pass consumes each escape pair whole, so an escaped backslash followed by n stays a
// backslash and an n instead of becoming a newline.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += next == u'n' ? QChar(u'\n') : next == u's' ? QChar(u' ') : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group.
QVariantMap readEntry(const QString& path) {
    QVariantMap keys;
    QFile file(path);
    // An unreadable file gives an empty map, so the caller sees a missing Exec and false flags.
    if (!file.open(QIODevice::ReadOnly)) return keys;
    bool inGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The first occurrence of a key wins; later duplicates are ignored.
        if (!keys.contains(key)) keys.insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

bool isTrue(const QVariant& v) { return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

}  // namespace

namespace LoginItemsAE {

QString autostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable is an empty string, which is not absolute, so it takes the same fallback
    // as a relative path.
    if (!QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString loginItemURLForPath(const QString& programPath) {
    if (programPath.isEmpty()) return {};
    return QUrl::fromLocalFile(programPath).toString(QUrl::FullyEncoded) + QLatin1Char('/');
}

}  // namespace LoginItemsAE

int LIAECopyLoginItems(QVariantList* outItems) {
    if (!outItems) return LoginItemsAE::kParamErr;
    outItems->clear();
    const QString folder = LoginItemsAE::autostartFolder();
    // A folder that does not exist counts as an empty list, not an error.
    if (!QFileInfo::exists(folder)) return LoginItemsAE::kNoErr;
    if (!QFileInfo(folder).isDir()) return LoginItemsAE::kFolderErr;
    for (const QString& name : entryFiles(folder)) {
        const QVariantMap keys = readEntry(folder + QLatin1Char('/') + name);
        QVariantMap item;
        const QString program = execProgram(keys.value(QStringLiteral("Exec")).toString());
        // A program given by bare name or missing gets no URL, but its item is still appended
        // below, keeping list positions equal to file positions.
        if (QDir::isAbsolutePath(program))
            item.insert(LoginItemsAE::kURLKey, LoginItemsAE::loginItemURLForPath(QDir::cleanPath(program)));
        item.insert(LoginItemsAE::kHiddenKey, isTrue(keys.value(kHiddenEntryKey)));
        item.insert(LoginItemsAE::kAgentKey, isTrue(keys.value(kMarkerKey)));
        outItems->append(item);
    }
    return LoginItemsAE::kNoErr;
}

int LIAEAddRefAtEnd(const QString& programPath, bool hidden) {
    if (!QDir::isAbsolutePath(programPath)) return LoginItemsAE::kParamErr;
    const QString folder = LoginItemsAE::autostartFolder();
    if (!QDir().mkpath(folder)) return LoginItemsAE::kFolderErr;
    // One file per program path, so copies in other folders keep their own entries.
    const QByteArray hash = QCryptographicHash::hash(programPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString name = QFileInfo(programPath).fileName();
    const QString path = folder + QStringLiteral("/kd-login-") + QString::fromLatin1(hash) + QStringLiteral(".desktop");
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapeValue(name) +
                         QStringLiteral("\nExec=") + escapeValue(quoteExec(programPath)) +
                         QStringLiteral("\nTerminal=false\n") + kMarkerKey + QStringLiteral("=true\n") +
                         kHiddenEntryKey + (hidden ? QStringLiteral("=true\n") : QStringLiteral("=false\n"));
    return kd::PropertyList::writeFileAtomically(path, text.toUtf8()) ? LoginItemsAE::kNoErr : LoginItemsAE::kIOErr;
}

int LIAERemove(int index) {
    const QString folder = LoginItemsAE::autostartFolder();
    const QStringList files = entryFiles(folder);
    // A missing folder lists no files, so every index is rejected here.
    if (index < 0 || index >= files.size()) return LoginItemsAE::kParamErr;
    return QFile::remove(folder + QLatin1Char('/') + files[index]) ? LoginItemsAE::kNoErr : LoginItemsAE::kIOErr;
}
