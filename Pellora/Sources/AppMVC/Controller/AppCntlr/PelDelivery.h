// PelDelivery: handing written files to the mail program or to an application. Programs
// are started with argument lists, never through a shell: mail through
// "xdg-email --attach <file> ...", applications through the Exec line of their desktop
// entry (field codes expanded to separate arguments) or, for a plain program file, with
// the files as arguments.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace PelDelivery {

// Starts a program detached; true when it started. Tests pass their own.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
Launcher systemLauncher();

// A desktop entry's Exec line split into a program and its arguments, with the files
// filled in: %F and %U take every file (as paths / file URLs), %f and %u one file, %% is a
// percent sign, the other field codes are dropped. A line without a file field code gets the
// files appended. *takesAll tells whether the line takes every file at once. Nothing for an
// unbalanced quote or an empty line.
std::optional<QStringList> execCommand(const QString& execLine, const QStringList& files, bool* takesAll = nullptr);
// The Exec line of a desktop entry file; empty when none.
QString desktopEntryExec(const QString& desktopEntryPath);

// The written files that still exist, in order; relative paths are left out.
QStringList existingFiles(const QStringList& paths);

// Opens the files with the application (a desktop entry or a program file): in one request
// when the application takes several files, else one by one, stopping at the first
// failure. Answers "" on success or the message key: "Err_NotFoundFile" (no file, or an
// open failed), "Err_NonAppPath" (the application is missing or has no command).
QString openFilesWithApplication(const QString& application, const QStringList& files, const Launcher& launch);
// Attaches the files to a new mail in one request. "Err_NotFoundMailApp" when no mail
// application is set up, "Err_NotFoundFile" when there is no file or the request failed.
QString openFilesInMail(const QString& mailApplication, const QStringList& files, const Launcher& launch);

}  // namespace PelDelivery
