// A main bundle for the utility tests: Info.plist with the keys the utilities read and an
// English strings table, made once in the private test home.
#pragma once

#include <QString>

namespace utiltest {

// Creates the bundle (first call) and makes it the main bundle. Answers its path.
QString installMainBundle();

// Creates a folder (with parents) and answers its path.
QString makeFolder(const QString& path);
// Writes a file and answers its path.
QString writeFile(const QString& path, const QByteArray& contents);

}  // namespace utiltest
