/*
 * Lays out a small main bundle on disk under the private test home and points kd::Bundle at it.
 * The folders, Info.plist and strings table are made on the first call in a process and reused
 * after that, while the main bundle path is set again on every call. The two path helpers answer
 * the path they were given whether or not the disk work succeeded.
 */
#include "UtilityTestBundle.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KdTestEnv.h"

namespace utiltest {

QString makeFolder(const QString& path) {
    QDir().mkpath(path);
    return path;
}

QString writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    // A failed open is silent: nothing is written and the caller still gets the path. An existing
    // file loses its old contents.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(contents);
    return path;
}

QString installMainBundle() {
    static QString path;
    // The static path doubles as the mark that the bundle has been made, so it is filled in before
    // the files are written.
    if (path.isEmpty()) {
        path = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/stage/share/Pellora");
        makeFolder(path + QStringLiteral("/Resources/en.lproj"));
        QVariantMap info{
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.kestoElectronics.Pellora")},
            {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
            {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
            {QStringLiteral("KDTaskAppName"), QStringLiteral("PerchApp")},
        };
        kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"), info);
        writeFile(path + QStringLiteral("/Resources/en.lproj/Localizable.strings"),
                  "\"Error\" = \"Error\";\n"
                  "\"OK\" = \"OK\";\n"
                  "\"Cancel\" = \"Cancel\";\n"
                  "\"Confirm\" = \"Confirm\";\n"
                  "\"Err_FileWriteFailed\" = \"The file could not be written.\";\n"
                  "\"Err_SavedFileCount\" = \"%d files were saved. \";\n"
                  "\"Err_NotPossibleContinue\" = \"The plug-in stopped (code %d).\";\n"
                  "\"Err_MailSizeOver\" = \"The mail is too large.\";\n"
                  "\"Err_MemFullError\" = \"Out of memory.\";\n"
                  "\"Err_UnknownError\" = \"An unknown error occurred.\";\n");
    }
    kd::Bundle::setMainBundlePath(path);
    return path;
}

}  // namespace utiltest
