/*
 * Answers questions about bundles by forwarding to kd::Bundle, and finds the running program's
 * file. bundleIdentifierForProgram builds on bundlePathForProgram, so a program without a bundle
 * gets an empty identifier.
 */
#include "PelBundleAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Foundation/Bundle.h"
#include "Foundation/Format.h"

namespace PelBundleAccess {

QString localizedString(const QString& key) { return kd::Bundle::main().localizedString(key); }

QString formatInteger(const QString& format, qint64 value) { return kd::format(format, value); }

QVariant infoValue(const QString& key) {
    if (key.isEmpty()) return {};
    return kd::Bundle::main().objectForInfoDictionaryKey(key);
}

QStringList preferredLocalizations() { return kd::Bundle::main().preferredLocalizations(); }

QString mainBundlePath() { return kd::Bundle::main().bundlePath(); }

QString mainBundleIdentifier() { return kd::Bundle::main().identifier(); }

QString mainExecutablePath() {
    // applicationFilePath needs an application object; before one exists the path comes from the
    // /proc/self/exe link.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist, for example once it was deleted
    // while running; the unresolved path is then the best answer left.
    return canonical.isEmpty() ? path : canonical;
}

QString bundlePathForProgram(const QString& programPath) {
    if (programPath.isEmpty()) return {};
    return kd::Bundle::bundlePathForProgram(programPath);
}

QString bundleIdentifierForProgram(const QString& programPath) {
    const QString bundlePath = bundlePathForProgram(programPath);
    if (bundlePath.isEmpty()) return {};
    kd::Bundle* bundle = kd::Bundle::withPath(bundlePath);
    return bundle ? bundle->identifier() : QString();
}

}  // namespace PelBundleAccess
