#include "PelBundleAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "Foundation/Bundle.h"

namespace PelBundleAccess {

QString localizedString(const QString& key) { return kd::Bundle::main().localizedString(key); }

QString formatInteger(const QString& format, qint64 value) {
    static const QRegularExpression kConversion(QStringLiteral("%(?:l{0,2}|q|h{0,2})[diu@]|%%"));
    QString result;
    qsizetype last = 0;
    bool filled = false;
    for (auto it = kConversion.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += format.mid(last, m.capturedStart() - last);
        if (m.captured() == QLatin1String("%%")) {
            result += QLatin1Char('%');
        } else if (!filled) {
            result += QString::number(value);
            filled = true;
        } else {
            return format;  // more than one argument asked for: not this format
        }
        last = m.capturedEnd();
    }
    result += format.mid(last);
    return result;
}

QVariant infoValue(const QString& key) {
    if (key.isEmpty()) return {};
    return kd::Bundle::main().objectForInfoDictionaryKey(key);
}

QStringList preferredLocalizations() { return kd::Bundle::main().preferredLocalizations(); }

QString mainBundlePath() { return kd::Bundle::main().bundlePath(); }

QString mainBundleIdentifier() { return kd::Bundle::main().identifier(); }

QString mainExecutablePath() {
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString bundlePathForProgram(const QString& programPath) {
    if (programPath.isEmpty()) return {};
    const QFileInfo program(programPath);
    const QString candidate = program.absoluteDir().absolutePath() + QStringLiteral("/../share/") + program.fileName();
    const QFileInfo info(candidate + QStringLiteral("/Info.plist"));
    return info.isFile() ? QFileInfo(candidate).canonicalFilePath() : QString();
}

QString bundleIdentifierForProgram(const QString& programPath) {
    const QString bundlePath = bundlePathForProgram(programPath);
    if (bundlePath.isEmpty()) return {};
    kd::Bundle* bundle = kd::Bundle::withPath(bundlePath);
    return bundle ? bundle->identifier() : QString();
}

}  // namespace PelBundleAccess
