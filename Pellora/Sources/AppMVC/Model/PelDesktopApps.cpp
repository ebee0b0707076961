/*
 * Looks up installed applications by walking the .desktop files below the platform's applications
 * folders and returning the path of the entry found. readEntry parses one file into a
 * DesktopEntry, and entryById picks a file by its id; both public lookups go through entryById.
 * applicationPath falls back to comparing display names when no id fits, while defaultHandlerPath
 * first collects ids from mimeapps.list files and then resolves them. Nothing is cached, so each
 * lookup reads the folders again, and an empty string means no usable entry.
 */
#include "PelDesktopApps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace PelDesktopApps {
namespace {

struct DesktopEntry {
    QString name;
    bool hidden = false;
    // Stays false until a Type line says Application, so callers reject a file that cannot be
    // opened or lacks that line.
    bool valid = false;
};

// Reads the keys of the [Desktop Entry] group that the lookup needs.
DesktopEntry readEntry(const QString& path)
{
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    bool inGroup = false;
    int lines = 0;
    // At most 4095 lines are read, which bounds the work on a huge file.
    while (!in.atEnd() && ++lines < 4096) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = (line == QLatin1String("[Desktop Entry]"));
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Keys must match exactly, so a translated key such as Name[de] is ignored; a repeated key
        // overwrites the earlier value.
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Hidden"))
            entry.hidden = (value == QLatin1String("true"));
        else if (key == QLatin1String("Type"))
            entry.valid = (value == QLatin1String("Application"));
    }
    return entry;
}

QStringList applicationDirs()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// The desktop-file id of an entry below an applications folder: the relative path with
// "/" turned into "-".
QString desktopId(const QString& dir, const QString& path)
{
    // For example, kde/viewer.desktop below dir gives the id kde-viewer.desktop.
    return QDir(dir).relativeFilePath(path).replace(u'/', u'-');
}

QString entryById(const QString& id)
{
    for (const QString& dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (desktopId(dir, path) == id) {
                const DesktopEntry entry = readEntry(path);
                // The first match ends the search even when it is unusable, so a hidden entry in
                // an earlier folder masks the same id in later ones.
                return entry.valid && !entry.hidden ? path : QString();
            }
        }
    }
    return QString();
}

}  // namespace

QString applicationPath(const QString& name)
{
    if (name.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo info(name);
        return info.exists() ? info.absoluteFilePath() : QString();
    }
    const QString id = name.endsWith(QLatin1String(".desktop")) ? name : name + QLatin1String(".desktop");
    if (const QString byId = entryById(id); !byId.isEmpty())
        return byId;
    // The slower name scan runs only after the id lookup failed, because it has to open and parse
    // entries until one fits.
    for (const QString& dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const DesktopEntry entry = readEntry(path);
            if (entry.valid && !entry.hidden && entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return path;
        }
    }
    return QString();
}

QString defaultHandlerPath(const QString& mimeType)
{
    QStringList lists;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& dir : applicationDirs())
        lists << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& listPath : lists) {
        QFile file(listPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        bool inDefaults = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = (line == QLatin1String("[Default Applications]"));
                continue;
            }
            // Including the = in the prefix keeps a lookup of text/x from matching a line for
            // text/xml.
            if (!inDefaults || !line.startsWith(mimeType + u'='))
                continue;
            const QStringList ids = line.mid(mimeType.size() + 1).split(u';', Qt::SkipEmptyParts);
            for (const QString& id : ids) {
                // Ids are tried in listed order; one that resolves to nothing passes the turn to
                // the next id, then to later lines and lists.
                if (const QString path = entryById(id.trimmed()); !path.isEmpty())
                    return path;
            }
        }
    }
    return QString();
}

}  // namespace PelDesktopApps
