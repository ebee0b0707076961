// The utilities' view of the running program: its bundle (Info.plist, localized strings,
// localizations), its program file, and how a program maps to its bundle in the installed
// tree (<prefix>/bin/<Name> belongs to <prefix>/share/<Name>/).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace PelBundleAccess {

QString localizedString(const QString& key);
// Fills a localized format holding one integer conversion with `value` (type-checked: a
// table entry with another conversion stays readable instead of going wrong).
QString formatInteger(const QString& format, qint64 value);
QVariant infoValue(const QString& key);
QStringList preferredLocalizations();
QString mainBundlePath();
QString mainBundleIdentifier();
// The running program, symbolic links resolved.
QString mainExecutablePath();
// The bundle folder of an installed program; empty when it has none.
QString bundlePathForProgram(const QString& programPath);
QString bundleIdentifierForProgram(const QString& programPath);

}  // namespace PelBundleAccess
