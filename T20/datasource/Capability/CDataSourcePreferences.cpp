/*
 * Ties reading and writing of the preferences dictionary to the single path FilePath returns, so
 * that Read and Write work on the same file.
 */
#include "CDataSourcePreferences.h"

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"

QString CDataSourcePreferences::FilePath() { return kd::UserDefaults::pathForIdentifier(kBundleIdentifier); }

std::optional<QVariantMap> CDataSourcePreferences::Read() { return kd::PropertyList::readStoredDictionary(FilePath()); }

bool CDataSourcePreferences::Write(const QVariantMap& preferences) {
    return kd::PropertyList::writeDictionary(FilePath(), preferences);
}
