// Seams for tests of the utilities. Not for application code.
#pragma once

#include "KdFileSystem.h"

namespace PelUtilsTesting {

// Replaces the rename that enhancedMovePath tries first (null restores the real one), so a
// test can make it answer EXDEV as a move between file systems does. Returns the previous.
KdFileSystem::RenameFunction setRenameFunction(KdFileSystem::RenameFunction fn);

}  // namespace PelUtilsTesting

#include <QString>
#include <QStringList>

namespace PelUtilsTesting {

// Runs the privileged plug-in remover: (helper program, its arguments) -> exit status.
// The real runner starts it through pkexec.
using PrivilegedRunner = int (*)(const QString& helper, const QStringList& arguments);
PrivilegedRunner setPrivilegedRunner(PrivilegedRunner runner);

}  // namespace PelUtilsTesting
