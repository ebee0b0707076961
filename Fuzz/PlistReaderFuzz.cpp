// The property-list reader: a preference file, an archived dictionary or an Info.plist as
// the platform layer reads it, XML or binary. A value that reads must write again in both
// forms (or be refused as not writable) and read back.
#include <QByteArray>
#include <QVariant>

#include <cstdlib>

#include "FuzzInput.h"
#include "Foundation/PropertyList.h"

using namespace kd::PropertyList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)unarchive(bytes);
    const std::optional<QVariant> value = fromData(bytes);
    if (!value) return 0;
    for (Format format : {Format::Xml, Format::Binary}) {
        const QByteArray written = toData(*value, format);
        if (written.isEmpty()) continue;
        if (!fromData(written)) std::abort();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> kdFuzzSeeds() {
    QVariantMap dict;
    dict.insert(QStringLiteral("CapDataVersion"), QStringLiteral("1"));
    dict.insert(QStringLiteral("CapData"), QByteArray(64, '\x5a'));
    dict.insert(QStringLiteral("ExchangeRollerCount"), qint64(100000));
    dict.insert(QStringLiteral("CheckErrorMessage"), true);
    dict.insert(QStringLiteral("Ratio"), 0.75);
    dict.insert(QStringLiteral("Papers"), QVariantList{QVariantMap{{QStringLiteral("Name"), QStringLiteral("A4 \u00e9")},
                                                                   {QStringLiteral("Width"), 9921}}});
    std::vector<std::vector<uint8_t>> seeds;
    for (Format format : {Format::Xml, Format::Binary}) {
        const QByteArray b = toData(dict, format);
        seeds.emplace_back(b.begin(), b.end());
    }
    return seeds;
}
