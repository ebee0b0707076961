/*
 * Opens files in another application or attaches them to a mail by building a command line and
 * handing it to a Launcher. For a desktop entry, the Exec value is read from the file, split into
 * words and filled with the file paths or URLs; a plain program gets the paths as arguments. The
 * open functions answer an empty string for success and an error name otherwise. No state is kept
 * between calls.
 */
#include "PelDelivery.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

namespace PelDelivery {

Launcher systemLauncher() {
    return [](const QString& program, const QStringList& arguments) {
        // The started process outlives the application. True means it was started, not that it
        // could open the files.
        return QProcess::startDetached(program, arguments);
    };
}

namespace {

// Splits an Exec value by the desktop-entry quoting rules.
std::optional<QStringList> splitExec(const QString& line) {
    QStringList words;
    QString current;
    // haveWord is kept apart from current so that a quoted empty string still counts as a word,
    // while a run of blanks adds none.
    bool inQuotes = false, haveWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            // Inside quotes a backslash takes the next character as it is, so \" does not end the
            // quoted part. Outside quotes it is an ordinary character.
            if (c == u'\\' && i + 1 < line.size()) {
                current += line[++i];
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            haveWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (haveWord) words << current;
            current.clear();
            haveWord = false;
        } else {
            current += c;
            haveWord = true;
        }
    }
    // An unclosed quote makes the whole line unusable, and execCommand then gives no command.
    if (inQuotes) return std::nullopt;
    if (haveWord) words << current;
    return words;
}

QString fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

}  // namespace

// With files a and b, "view -n %f" gives view -n a and takesAll false, so the caller must run it
// once per file. "view -n %F" gives view -n a b and takesAll true. On failure *takesAll is not
// written.
std::optional<QStringList> execCommand(const QString& execLine, const QStringList& files, bool* takesAll) {
    const auto words = splitExec(execLine);
    if (!words || words->isEmpty()) return std::nullopt;
    QStringList out;
    bool sawFileCode = false, all = false;
    for (const QString& word : *words) {
        if (word == QLatin1String("%F") || word == QLatin1String("%U")) {
            sawFileCode = all = true;
            for (const QString& f : files) out << (word == QLatin1String("%F") ? f : fileUrl(f));
            continue;
        }
        QString expanded;
        bool dropWord = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != u'%' || i + 1 >= word.size()) {
                expanded += word[i];
                continue;
            }
            const QChar code = word[++i];
            if (code == u'%') {
                expanded += u'%';
            } else if (code == u'f' || code == u'u') {
                sawFileCode = true;
                // Without files the whole word goes, so "--in=%f" does not leave a bare "--in="
                // behind.
                if (files.isEmpty()) {
                    dropWord = true;
                } else {
                    expanded += code == u'f' ? files.first() : fileUrl(files.first());
                }
            } else if (code == u'F' || code == u'U') {
                // Only valid as a word of its own.
                dropWord = true;
            }
            // Other codes (%i %c %k and the deprecated ones) expand to nothing.
        }
        // A word such as %i that expands to nothing is left out, but a quoted empty word stays as
        // an empty argument because it does not start with a percent sign.
        if (!dropWord && !(expanded.isEmpty() && word.startsWith(u'%'))) out << expanded;
    }
    if (out.isEmpty()) return std::nullopt;
    // A command with no file code gets the files at its end and counts as taking them all.
    if (!sawFileCode) {
        all = true;
        out << files;
    }
    if (takesAll) *takesAll = all;
    return out;
}

QString desktopEntryExec(const QString& desktopEntryPath) {
    QFile file(desktopEntryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Other groups may have Exec lines of their own, so lines count only while inside the main
        // group; the first match there is used.
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec="))) return line.mid(5).trimmed();
    }
    return {};
}

// Order and duplicates are kept. Relative paths are dropped, since their meaning would depend on
// the working directory.
QStringList existingFiles(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        if (QFileInfo(p).isAbsolute() && QFileInfo(p).isFile()) out << p;
    return out;
}

QString openFilesWithApplication(const QString& application, const QStringList& files, const Launcher& launch) {
    if (files.isEmpty()) return QStringLiteral("Err_NotFoundFile");
    const QFileInfo app(application);
    if (application.isEmpty() || !app.exists()) return QStringLiteral("Err_NonAppPath");
    const bool isEntry = app.suffix() == QLatin1String("desktop");
    const QString exec = isEntry ? desktopEntryExec(application) : QString();
    if (isEntry && exec.isEmpty()) return QStringLiteral("Err_NonAppPath");
    if (!isEntry && !(app.isFile() && app.isExecutable())) return QStringLiteral("Err_NonAppPath");

    // Builds the command for any subset of the files, so the same code serves the joint start and
    // the one-by-one starts.
    const auto commandFor = [&](const QStringList& some, bool* all) -> std::optional<QStringList> {
        if (!isEntry) {
            if (all) *all = true;
            return QStringList{app.absoluteFilePath()} + some;
        }
        return execCommand(exec, some, all);
    };
    bool takesAll = false;
    const auto whole = commandFor(files, &takesAll);
    if (!whole) return QStringLiteral("Err_NonAppPath");
    // Three files with %F mean one start with three arguments; if that start fails, up to three
    // starts with one file follow.
    if (takesAll) {
        if (launch(whole->first(), whole->mid(1))) return {};
        // Fall through to one file at a time, as when the application takes only one.
    }
    bool lastOk = false;
    for (const QString& file : files) {
        const auto one = commandFor({file}, nullptr);
        lastOk = one && launch(one->first(), one->mid(1));
        // Stops at the first failure and reports an error, though files started before it stay
        // open.
        if (!lastOk) break;
    }
    return lastOk ? QString() : QStringLiteral("Err_NotFoundFile");
}

// The mail application's path serves as a check that one is present; the start goes through
// xdg-email, which uses the user's preferred mail program. Files a and b become --attach a
// --attach b.
QString openFilesInMail(const QString& mailApplication, const QStringList& files, const Launcher& launch) {
    if (files.isEmpty()) return QStringLiteral("Err_NotFoundFile");
    if (mailApplication.isEmpty() || !QFileInfo::exists(mailApplication)) return QStringLiteral("Err_NotFoundMailApp");
    QStringList arguments;
    for (const QString& f : files) arguments << QStringLiteral("--attach") << f;
    return launch(QStringLiteral("xdg-email"), arguments) ? QString() : QStringLiteral("Err_NotFoundFile");
}

}  // namespace PelDelivery
