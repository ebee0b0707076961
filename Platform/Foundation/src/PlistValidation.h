// Checks that run before property-list bytes reach the parser. The parser is lenient with
// some malformed XML (it drops a dictionary key that has no value) and aborts the process
// on some crafted binary input (a key with an embedded NUL), so input from files is
// screened here first.
#pragma once

#include <QByteArray>
#include <QString>

namespace kd::PropertyList::detail {

// Well-formed XML whose dictionaries alternate <key> and a value element, and whose
// elements are all property-list elements.
bool validateXml(const QByteArray& data, QString* error);
// A binary property list whose trailer, offset table and string objects are in bounds,
// and whose strings contain no NUL character.
bool validateBinary(const QByteArray& data, QString* error);

}  // namespace kd::PropertyList::detail
