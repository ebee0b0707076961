/*
 * Builds the pool of capabilities from two descriptor tables, negotiates its values with the host,
 * works out paper and scan sizes from them, and saves them to the preferences file.
 * SetupCapabilities must succeed first: until then, and again after DestroyCapabilities, mPool is
 * null and requests end in TWCC_SEQERROR. A request passes through CapID, which may turn it to the
 * back side, then to a handler from the tables, if it has one; when handled is still 0, the
 * generic code answers or stores. Saved settings pass through the pool's flattened record, which
 * also serves as the snapshot for CheckCapabilities.
 */
#include "CZQCapabilities.h"

#include <QByteArray>
#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "CCapArray.h"
#include "CCapContainer.h"
#include "CCapOneValue.h"
#include "CCapRecord.h"
#include "CDataSourcePreferences.h"
#include "CapValueFunctions.h"
#include "CapabilityTables.h"
#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"

namespace {

// A built-in paper is found by its ID, a custom one by its Name; both give Width and Height in
// 1/1200 inch, the unit of ICAP_PHYSICALWIDTH.
const QString kOriginalPapers = QStringLiteral("OriginalPapers");
const QString kPaperID = QStringLiteral("ID");
const QString kPaperName = QStringLiteral("Name");
const QString kPaperWidth = QStringLiteral("Width");
const QString kPaperHeight = QStringLiteral("Height");
const QString kMeasurementUnits = QStringLiteral("AppleMeasurementUnits");
const QString kCentimeters = QStringLiteral("Centimeters");

// The characters of a UTF-16 name item: byte 0 the count of characters, the characters
// in host order from byte 1. A count beyond the item is cut where the item ends.
QString NameFromItem(const uint8_t* item, size_t itemSize) {
    // Byte 0 is the count, so a 66-byte item has room for (66 - 1) / 2 = 32 characters. itemSize
    // must be at least 1, or the subtraction wraps.
    const size_t maxChars = (itemSize - 1) / 2;
    const size_t count = std::min<size_t>(item[0], maxChars);
    QString name;
    name.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        char16_t unit;
        std::memcpy(&unit, item + 1 + 2 * i, 2);
        name.append(QChar(unit));
    }
    return name;
}

// A double truncated toward zero into the 32-bit range.
int32_t TruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

}  // namespace

CZQCapabilities::CZQCapabilities() = default;
CZQCapabilities::~CZQCapabilities() = default;

// Returns an empty list when the bundle, resource or file is missing; GetCurrentPaperSize then
// finds no row for a built-in paper and uses the scanner's full size.
QVariantList CZQCapabilities::LoadOriginalPapers() {
    // The bundle of this module when it runs from its bundle; otherwise one opened by
    // identifier earlier in the process.
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&CZQCapabilities::LoadOriginalPapers));
    if (bundle == nullptr || bundle->identifier() != CDataSourcePreferences::kBundleIdentifier)
        bundle = kd::Bundle::withIdentifier(CDataSourcePreferences::kBundleIdentifier);
    if (bundle == nullptr) return {};
    const QString path = bundle->pathForResource(QStringLiteral("ZQPaperSize"), QStringLiteral("plist"));
    if (path.isEmpty()) return {};
    std::optional<QVariant> papers = kd::PropertyList::readFile(path);
    return papers ? papers->toList() : QVariantList();
}

// Collects what setup takes from outside the class, so that SetupCapabilities works from its
// argument and reads no settings or files itself.
CZQCapabilities::SSetupInputs CZQCapabilities::PlatformSetupInputs() {
    SSetupInputs inputs;
    inputs.measurementUnits = kd::UserDefaults::standard().stringForKey(kMeasurementUnits);
    if (inputs.measurementUnits.isEmpty()) {
        // Without the setting, the user's region decides, as it does for that setting.
        const QLocale locale = QLocale::system();
        const bool metric = locale.language() != QLocale::C && locale.measurementSystem() == QLocale::MetricSystem;
        inputs.measurementUnits = metric ? kCentimeters : QStringLiteral("Inches");
    }
    inputs.originalPapers = LoadOriginalPapers();
    inputs.preferences = CDataSourcePreferences::Read();
    return inputs;
}

// The new pool is built on the side and moved into mPool at the end, so a false return leaves the
// current pool and lists as they were.
bool CZQCapabilities::SetupCapabilities(const SSetupInputs& inputs) {
    auto pool = std::make_unique<CCapPool>();
    if (!pool->MakeCapabilities(sGeneralCapDesc, CAPDESC_COUNT)) return false;
    {
        CCapPool device;
        if (!device.MakeCapabilities(sZQDSCapDesc, ZQDSCAPDESC_COUNT)) return false;
        pool->Merge(device);
    }
    pool->SetFlatteningFunction(&CCapRecord::FlattenCapabilities);
    pool->SetUnflatteningFunction(&CCapRecord::UnflattenCapabilities);

    CCapability* supported = pool->GetCapability(CAP_SUPPORTEDCAPS);
    if (supported == nullptr) return false;
    for (uint32_t i = 0; i < ZQDSCAPDESC_COUNT; ++i) {
        const uint16_t capId = sZQDSCapDesc[i].capId;
        // Ids from CAP_CUSTOMBASE up are custom ones and are not added here; a standard id of the
        // device table joins the list in CAP_SUPPORTEDCAPS.
        if (capId < CAP_CUSTOMBASE) supported->SetValue(&capId, kCapCurrent);  // appends unless listed
    }

    if (inputs.measurementUnits == kCentimeters) {
        if (CCapability* paper = pool->GetCapability(CCAP_KDIM_PAPERSIZE)) {
            // The default changes along with the current value, so a later reset also gives A4 and
            // not the table's default.
            paper->WriteValue(kPaperA4, kCapDefault);
            paper->WriteValue(kPaperA4, kCapCurrent);
        }
    }

    uint8_t identity[sizeof(TW_STR255)];
    MakeLinearTable(identity);
    // The loop counts through the ids, so the curves from gray to blue must keep consecutive
    // numbers. A curve or back side the pool lacks is skipped.
    for (uint16_t curve = CCAP_KDIM_GRAYCURVE; curve <= CCAP_KDIM_BLUECURVE; ++curve) {
        for (uint16_t capId : {curve, kdBackSideCap(curve)}) {
            if (CCapability* capability = pool->GetCapability(capId)) {
                capability->SetValue(identity, kCapDefault);
                capability->SetValue(identity, kCapCurrent);
            }
        }
    }

    mUserGammaDatas.clear();
    mSupportedPapers = QVariantMap();
    mSupportedPapers.insert(kOriginalPapers, inputs.originalPapers);
    if (inputs.preferences) {
        mUserGammaDatas = inputs.preferences->value(CDataSourcePreferences::kUserGammaDatas).toList();
        // QVariant containers copy on write, so this is a deep copy the window may edit.
        if (inputs.preferences->contains(CDataSourcePreferences::kCustomPapers))
            mSupportedPapers.insert(CDataSourcePreferences::kCustomPapers,
                                    inputs.preferences->value(CDataSourcePreferences::kCustomPapers).toList());
    }

    mPool = std::move(pool);
    return true;
}

// Frees the pool, so the pointer handed out by SetupUserInterfaceParameters must no longer be in
// use. The paper and gamma lists stay until the next setup.
void CZQCapabilities::DestroyCapabilities() {
    mPool.reset();
    mOpenSnapshot.clear();
}

// ---------------------------------------------------------------------------------------
// Negotiation
// ---------------------------------------------------------------------------------------

CZQCapabilities::Handler CZQCapabilities::GetCapHandler(uint16_t capId) const {
    for (uint32_t i = 0; i < CAPHANDLERS_COUNT; ++i)
        if (sGeneralCapHandlers[i].capId == capId) return sGeneralCapHandlers[i].handler;
    for (uint32_t i = 0; i < ZQDSCAPHANDLERS_COUNT; ++i)
        if (sZQDSCapHandlers[i].capId == capId) return sZQDSCapHandlers[i].handler;
    return nullptr;
}

uint16_t CZQCapabilities::CapID(uint16_t capId) const {
    // As long as the pool holds no capability with the id 0xFFFF, the request then ends in
    // TWCC_CAPUNSUPPORTED.
    if (HostKind() == kHostKindNoDirection && capId == CCAP_KDI_RECOGNIZE_DIRECTION) return 0xFFFF;
    // While the back is selected, a capability with a back-side twin is answered and set there;
    // one without a twin stays shared by both sides.
    if (mPool && SInt(CCAP_KDI_WINDOW) == KD_WINDOW_BACK) {
        const uint16_t twin = kdBackSideCap(capId);
        if (mPool->GetCapability(twin) != nullptr) return twin;
    }
    return capId;
}

uint16_t CZQCapabilities::Accept(TW_CAPABILITY* request, CCapability* object) {
    // This is the generic set: it checks the container and stores its value, or returns the reason
    // for refusing. Handlers that adjust related capabilities do so after it has succeeded.
    return object->AcceptsNativeContainer(request->ConType, request->hContainer);
}

uint16_t CZQCapabilities::AnswerOneValue(TW_CAPABILITY* request, CCapability* object, ECapProperty property) {
    std::unique_ptr<CCapOneValue> temporary;
    try {
        std::vector<uint8_t> value(std::max<uint32_t>(object->GetItemSize(), 1), 0);
        object->GetValue(value.data(), property);
        // The temporary carries one value as both default and current, so a capability with a
        // range or list is still answered with a single value.
        temporary = std::make_unique<CCapOneValue>(object->GetItemType(), true, value.data(), value.data());
    } catch (const std::bad_alloc&) {
        return TWCC_LOWMEMORY;
    }
    TW_HANDLE container = temporary->CreateNativeContainer();
    if (container == nullptr) return TWCC_LOWMEMORY;
    request->ConType = TWON_ONEVALUE;
    request->hContainer = container;
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::GetCapability(TW_CAPABILITY* request) {
    // Queries are allowed in any state but 0, while a set or reset needs state 1.
    if (State() == 0 || !mPool || request == nullptr) return TWCC_SEQERROR;
    const uint16_t capId = CapID(request->Cap);
    CCapability* object = mPool->GetCapability(capId);
    if (object == nullptr) return TWCC_CAPUNSUPPORTED;
    uint16_t handled = 0;
    // A handler can end in three ways: an error code, a container of its own with handled set, or
    // a refreshed pool value with handled at 0, which the code below then sends.
    if (Handler handler = GetCapHandler(capId)) {
        const uint16_t code = (this->*handler)(MSG_GET, request, object, &handled);
        if (code != TWCC_SUCCESS) return code;
    }
    if (handled) return TWCC_SUCCESS;
    TW_HANDLE container = object->CreateNativeContainer();
    if (container == nullptr) return TWCC_LOWMEMORY;
    request->ConType = object->GetContainerType();
    request->hContainer = container;
    return TWCC_SUCCESS;
}

// The current value is answered after the handler has refreshed a derived value
// (threshold, supported size, automatic deskew), so MSG_GETCURRENT agrees with MSG_GET.
uint16_t CZQCapabilities::Query(TW_CAPABILITY* request, ECapProperty property, bool reset) {
    const uint16_t capId = CapID(request->Cap);
    CCapability* object = mPool->GetCapability(capId);
    if (object == nullptr) return TWCC_CAPUNSUPPORTED;
    // The handler below gets MSG_GET after a reset too, so the adjustments it makes for MSG_SET do
    // not run.
    if (reset) object->Reset();
    Handler handler = GetCapHandler(capId);
    uint16_t handled = 0;
    if (property == kCapDefault) {
        // The handler sees a read-only one-value holding the default.
        std::unique_ptr<CCapOneValue> temporary;
        try {
            std::vector<uint8_t> value(std::max<uint32_t>(object->GetItemSize(), 1), 0);
            object->GetValue(value.data(), kCapDefault);
            temporary = std::make_unique<CCapOneValue>(object->GetItemType(), true, value.data(), value.data());
        } catch (const std::bad_alloc&) {
            return TWCC_LOWMEMORY;
        }
        if (handler) {
            const uint16_t code = (this->*handler)(MSG_GET, request, temporary.get(), &handled);
            if (code != TWCC_SUCCESS) return code;
        }
        // The temporary's current value is the default, and a handler that refreshed the pool has
        // not changed it.
        return handled ? TWCC_SUCCESS : AnswerOneValue(request, temporary.get(), kCapCurrent);
    }
    if (handler) {
        const uint16_t code = (this->*handler)(MSG_GET, request, object, &handled);
        if (code != TWCC_SUCCESS) return code;
    }
    return handled ? TWCC_SUCCESS : AnswerOneValue(request, object, kCapCurrent);
}

uint16_t CZQCapabilities::GetCurrentCapability(TW_CAPABILITY* request) {
    if (State() == 0 || !mPool || request == nullptr) return TWCC_SEQERROR;
    return Query(request, kCapCurrent, false);
}

uint16_t CZQCapabilities::GetDefaultCapability(TW_CAPABILITY* request) {
    if (State() == 0 || !mPool || request == nullptr) return TWCC_SEQERROR;
    return Query(request, kCapDefault, false);
}

uint16_t CZQCapabilities::ResetCapability(TW_CAPABILITY* request) {
    if (State() != 1 || !mPool || request == nullptr) return TWCC_SEQERROR;
    return Query(request, kCapCurrent, true);
}

uint16_t CZQCapabilities::SetCapability(TW_CAPABILITY* request) {
    if (State() != 1 || !mPool || request == nullptr) return TWCC_SEQERROR;
    const uint16_t capId = CapID(request->Cap);
    CCapability* object = mPool->GetCapability(capId);
    if (object == nullptr) return TWCC_CAPUNSUPPORTED;
    // The handler goes first because it may need the old value before the new one is stored. It
    // deals with the request itself and sets handled, or leaves it at 0 for Accept below.
    if (Handler handler = GetCapHandler(capId)) {
        uint16_t handled = 0;
        const uint16_t code = (this->*handler)(MSG_SET, request, object, &handled);
        if (code != TWCC_SUCCESS) return code;
        if (handled) return TWCC_SUCCESS;
    }
    return Accept(request, object);
}

// Repeats a set with the value the capability already holds, so that related capabilities follow a
// value written straight to the pool. The id is used as given, without CapID, and a capability
// without a handler is left alone.
void CZQCapabilities::SyncCapability(uint16_t capId) {
    if (!mPool) return;
    CCapability* object = mPool->GetCapability(capId);
    Handler handler = GetCapHandler(capId);
    if (object == nullptr || handler == nullptr) return;
    TW_HANDLE container = object->CreateNativeContainer();
    if (container == nullptr) return;
    TW_CAPABILITY request{capId, object->GetContainerType(), container};
    uint16_t handled = 0;
    (this->*handler)(MSG_SET, &request, object, &handled);
    CCapContainer::Dispose(container);
}

// ---------------------------------------------------------------------------------------
// Paper and scan sizes
// ---------------------------------------------------------------------------------------

tagKSize CZQCapabilities::GetCurrentPaperSize() {
    tagKSize size{Float(ICAP_PHYSICALWIDTH), Float(ICAP_PHYSICALHEIGHT)};
    const tagKSize maximum = size;
    const int32_t paper = SInt(CCAP_KDIM_PAPERSIZE);
    if (paper >= 0) {
        for (const QVariant& entry : mSupportedPapers.value(kOriginalPapers).toList()) {
            const QVariantMap row = entry.toMap();
            // The test for the key matters because a missing ID converts to 0 and would pass for
            // paper 0. If two rows share an ID, the last one counts.
            if (row.contains(kPaperID) && row.value(kPaperID).toLongLong() == paper)
                size = {row.value(kPaperWidth).toFloat(), row.value(kPaperHeight).toFloat()};
        }
        return size;
    }
    // A custom paper is looked up by its name. With page size detection on, the lookup is skipped
    // and the maximum returned.
    if (paper == kPaperCustom && SInt(CCAP_KDI_DETECTPAGESIZE) == 0) {
        uint8_t item[sizeof(TW_STR64)] = {};
        GetCapStrValueBounded(mPool.get(), CCAP_KDIM_CUSTOMPAGESIZENAME, item, sizeof item);
        const QString name = NameFromItem(item, sizeof item);
        for (const QVariant& entry : mSupportedPapers.value(CDataSourcePreferences::kCustomPapers).toList()) {
            const QVariantMap row = entry.toMap();
            const float width = row.value(kPaperWidth).toFloat();
            const float height = row.value(kPaperHeight).toFloat();
            if (row.value(kPaperName).toString() == name && width <= maximum.width && height <= maximum.height)
                return {width, height};
        }
        // The named paper is gone (or no longer fits): back to the default paper and its area.
        ResetCapValue(mPool.get(), CCAP_KDIM_PAPERSIZE);
        // Stops the call below from calling itself without end: after this test the paper is no
        // longer kPaperCustom, so the second call cannot come back here.
        if (SInt(CCAP_KDIM_PAPERSIZE) == kPaperCustom) return maximum;  // a default that names no paper
        size = GetCurrentPaperSize();
        // This query can thus change the pool: the paper and its area are both replaced, so a
        // caller must read the paper after it, not before.
        SetScanArea(0, 0, size.width, size.height);
        return size;
    }
    return maximum;
}

// Kept outside the pool, so the detected size is not saved with the settings; GetScanSize(true)
// returns it while an automatic mode is on.
void CZQCapabilities::SetDetectedPageSize(float width, float length) {
    mDetectedWidth = width;
    mDetectedLength = length;
}

tagKSize CZQCapabilities::GetScanSize(bool forScan) {
    if (forScan && (SInt(CCAP_KDI_DETECTPAGESIZE) != 0 || SInt(CCAP_KDI_RECOGNIZE_DIRECTION) != 0 ||
                    UInt(CCAP_KDI_AUTORESOLUTION) != 0))
        return {mDetectedWidth, mDetectedLength};

    const tagKSize paper = GetCurrentPaperSize();
    // With one of these switches on, the area is used as it is, without margin, centring or
    // minimum.
    if (SInt(CCAP_KDI_DESKEW) != 0 || UInt(ICAP_AUTOMATICDESKEW) != 0 || SInt(CCAP_KDI_DETECTPAGESIZE) != 0 ||
        SInt(CCAP_KDI_FOLDLARGESIZE) != 0) {
        tagKSize size{static_cast<float>(SInt(CCAP_KDIM_SCANAREA_WIDTH)), static_cast<float>(SInt(CCAP_KDIM_SCANAREA_HEIGHT))};
        // An area never set (empty) is the whole paper, as it is without these switches; a
        // page of no size would be scanned otherwise.
        if (paper.width < size.width || size.height > paper.height || size.width <= 0 || size.height <= 0) {
            SetSInt(CCAP_KDIM_SCANAREA_WIDTH, TruncToInt32(paper.width));
            SetSInt(CCAP_KDIM_SCANAREA_HEIGHT, TruncToInt32(paper.height));
            size = paper;
        }
        return size;
    }

    const float physicalWidth = Float(ICAP_PHYSICALWIDTH);
    // The margin is converted from millimetres: 2 mm are 2 * 1200 / 25.4 = 94.5 units.
    const double margin = SInt(CCAP_KDI_MARGINLENGTH) * 1200.0 / 25.4;
    const float xResolution = Float(ICAP_XRESOLUTION);
    // 76800 is 64 * 1200, so the minimum is 64 pixels: at 300 dpi 76800 / 300 = 256 units. A
    // resolution of 0 gives no minimum instead of a division by zero.
    const float minimum = xResolution > 0 ? 76800.0f / xResolution : 0.0f;

    int32_t x = SInt(CCAP_KDIM_SCANAREA_X);
    int32_t y = SInt(CCAP_KDIM_SCANAREA_Y);
    int32_t w = SInt(CCAP_KDIM_SCANAREA_WIDTH);
    int32_t h = SInt(CCAP_KDIM_SCANAREA_HEIGHT);
    const bool inside = x >= 0 && y >= 0 && static_cast<double>(x) + w <= paper.width &&
                        static_cast<double>(y) + h <= paper.height;
    if (!inside || w <= 0 || h <= 0) {
        x = 0;
        y = 0;
        w = TruncToInt32(paper.width);
        h = TruncToInt32(paper.height);
        SetScanArea(0, 0, paper.width, paper.height);
    }
    // The paper lies centred across the scanner. With a physical width of 10200 and a paper of
    // 9900 the offset is 150.
    const double centre = std::trunc((physicalWidth - paper.width) * 0.5);
    const double right = centre + std::trunc(x + w + margin);
    const double left = centre + std::trunc(x - margin);
    // Cut to the scanner's width on both sides. In the example, a full-width area with a margin of
    // 240 runs from -90 to 10290 and is cut to 0 and 10200.
    const double width = std::max<double>(minimum, std::min<double>(std::trunc(physicalWidth), right) - std::max(0.0, left));
    const double height = std::max<double>(minimum, h + 2 * margin);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void CZQCapabilities::SetScanArea(float x, float y, float width, float height) {
    SetSInt(CCAP_KDIM_SCANAREA_X, TruncToInt32(x));
    SetSInt(CCAP_KDIM_SCANAREA_Y, TruncToInt32(y));
    SetSInt(CCAP_KDIM_SCANAREA_WIDTH, TruncToInt32(width));
    SetSInt(CCAP_KDIM_SCANAREA_HEIGHT, TruncToInt32(height));
}

void CZQCapabilities::SetupUserInterfaceParameters(QVariantMap* parameters) {
    if (parameters == nullptr) return;
    // These are borrowed pointers to data of this object, so the window works on the live values.
    // The pool pointer ends with DestroyCapabilities or the next successful setup.
    parameters->insert(QStringLiteral("CapabiltyObject"), QVariant::fromValue(mPool.get()));
    parameters->insert(QStringLiteral("SupportedPapers"), QVariant::fromValue(&mSupportedPapers));
    parameters->insert(QStringLiteral("UserGammaDatas"), QVariant::fromValue(&mUserGammaDatas));
}

// ---------------------------------------------------------------------------------------
// Saved settings and favourites
// ---------------------------------------------------------------------------------------

bool CZQCapabilities::LoadCustomCapabilities() {
    if (!mPool) return false;
    const std::optional<QVariantMap> preferences = CDataSourcePreferences::Read();
    if (!preferences || !preferences->contains(CDataSourcePreferences::kCapDataVersion) ||
        !preferences->contains(CDataSourcePreferences::kCapData))
        return false;
    // Stored as the string "1" by this data source; a number is taken as well.
    bool ok = false;
    const int version = preferences->value(CDataSourcePreferences::kCapDataVersion).toInt(&ok);
    if (!ok) return false;
    const QByteArray record = preferences->value(CDataSourcePreferences::kCapData).toByteArray();
    mPool->Unflatten(reinterpret_cast<const uint8_t*>(record.constData()), static_cast<size_t>(record.size()), version);
    // A value the restore refused (it went back to its default, and the log named it) is not
    // kept stored: left there, it would be refused again at every later open. Only a record
    // of this version is rewritten; one of another version stays as it is.
    if (version == CCapRecord::kVersion && static_cast<size_t>(record.size()) >= CCapRecord::kSize) {
        int32_t flattenedVersion = 0;
        const std::vector<uint8_t> restored = mPool->Flatten(&flattenedVersion);
        // The file is written again if the restored pool gives different bytes; an unchanged
        // record causes no write.
        if (!restored.empty() && (static_cast<size_t>(record.size()) != restored.size() ||
                                  std::memcmp(record.constData(), restored.data(), restored.size()) != 0))
            SaveCustomCapabilities();
    }
    return true;
}

bool CZQCapabilities::SaveCustomCapabilities() {
    if (!mPool) return false;
    // Starts from the stored dictionary so that other keys, such as favourites and custom papers,
    // survive; if none can be read it starts empty.
    QVariantMap preferences = CDataSourcePreferences::Read().value_or(QVariantMap());
    int32_t version = 0;
    const std::vector<uint8_t> record = mPool->Flatten(&version);
    if (!record.empty()) {
        preferences.insert(CDataSourcePreferences::kCapDataVersion, QString::number(version));
        preferences.insert(CDataSourcePreferences::kCapData,
                           QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size())));
    } else {
        // With nothing to save both keys go together, so that LoadCustomCapabilities does not find
        // half of a pair.
        preferences.remove(CDataSourcePreferences::kCapDataVersion);
        preferences.remove(CDataSourcePreferences::kCapData);
    }
    return CDataSourcePreferences::Write(preferences);
}

// Takes the state that CheckCapabilities later compares with when the favourite name carries the
// marker 255.
void CZQCapabilities::RenewOpenSnapshot() {
    int32_t version = 0;
    mOpenSnapshot = mPool ? mPool->Flatten(&version) : std::vector<uint8_t>();
}

void CZQCapabilities::CheckCapabilities(bool showUI) {
    if (!mPool) return;
    // Sits in the count byte of the name, where it cannot be a real count: the item has room for
    // far fewer characters.
    constexpr uint8_t kSnapshotMarker = 255;
    uint8_t name[sizeof(TW_STR64)] = {};
    GetCapStrValueBounded(mPool.get(), CCAP_KDIM_FAVORITENAME, name, sizeof name);

    const bool check = showUI ? name[0] != 0 : name[0] == kSnapshotMarker;
    if (check) {
        QByteArray reference;
        if (name[0] == kSnapshotMarker) {
            reference = QByteArray(reinterpret_cast<const char*>(mOpenSnapshot.data()),
                                   static_cast<qsizetype>(mOpenSnapshot.size()));
        } else if (const std::optional<QVariantMap> preferences = CDataSourcePreferences::Read()) {
            const QString favourite = NameFromItem(name, sizeof name);
            for (const QVariant& entry : preferences->value(CDataSourcePreferences::kFavoriteSettings).toList()) {
                const QVariantMap row = entry.toMap();
                bool ok = false;
                const int version = row.value(CDataSourcePreferences::kFavoriteDataVersion).toInt(&ok);
                // A favourite of another record version is passed over; if no other row matches,
                // there is no reference and the name stays chosen.
                if (row.value(CDataSourcePreferences::kFavoriteName).toString() == favourite && ok &&
                    version == CCapRecord::kVersion) {
                    reference = row.value(CDataSourcePreferences::kFavoriteData).toByteArray();
                    break;
                }
            }
        }
        if (!reference.isEmpty()) {
            CCapPool favourite;
            // The copy starts with the current values and then takes the reference over them, so a
            // capability the record does not carry compares as equal.
            favourite.Merge(*mPool);
            favourite.SetFlatteningFunction(mPool->GetFlatteningFunction());
            favourite.SetUnflatteningFunction(mPool->GetUnflatteningFunction());
            favourite.Unflatten(reinterpret_cast<const uint8_t*>(reference.constData()),
                                static_cast<size_t>(reference.size()), CCapRecord::kVersion);
            // The name is what is being checked, not part of the settings; counting it could make
            // equal settings look different.
            const uint16_t skip[] = {CCAP_KDIM_FAVORITENAME};
            if (!mPool->IsEqualToCapValues(favourite, skip, 1)) {
                const uint8_t cleared[sizeof(TW_STR64)] = {};
                SetCapStrValueBounded(mPool.get(), CCAP_KDIM_FAVORITENAME, cleared, sizeof cleared);
            }
        }
    }
    if (showUI && SInt(CCAP_KDI_PRESCAN) == -1) SetSInt(CCAP_KDI_PRESCAN, 0);
}

// ---------------------------------------------------------------------------------------
// Value shorthands on the pool
// ---------------------------------------------------------------------------------------

int32_t CZQCapabilities::SInt(uint16_t capId) const { return GetCapSIntValue(mPool.get(), capId); }
uint32_t CZQCapabilities::UInt(uint16_t capId) const { return GetCapUIntValue(mPool.get(), capId); }
float CZQCapabilities::Float(uint16_t capId) const { return GetCapFloatValue(mPool.get(), capId); }
// The setters write straight to the pool: no handler runs, no related capability follows, and the
// id is not turned to the back side by CapID.
void CZQCapabilities::SetSInt(uint16_t capId, int32_t value) { SetCapSIntValue(mPool.get(), capId, value); }
void CZQCapabilities::SetUInt(uint16_t capId, uint32_t value) { SetCapUIntValue(mPool.get(), capId, value); }
void CZQCapabilities::SetFloat(uint16_t capId, float value) { SetCapFloatValue(mPool.get(), capId, value); }
