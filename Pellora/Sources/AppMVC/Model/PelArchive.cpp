/*
 * Turns a variant map into property-list archive bytes and back; decoding may yield no map.
 */
#include "PelArchive.h"

#include "Foundation/PropertyList.h"

namespace PelArchive {

QByteArray encodeDictToData(const QVariantMap& dict)
{
    return kd::PropertyList::archive(dict);
}

std::optional<QVariantMap> decodeDataToDict(const QByteArray& data)
{
    return kd::PropertyList::unarchive(data);
}

}  // namespace PelArchive
