/*
 * Recognises the TWAIN host from the maker and product texts of its identity and keeps the answer
 * as the current record of the process. The constructor works out the kind once and replaces an
 * earlier record; the behaviour queries then just compare the stored kind. The static pointer owns
 * the record and frees it with delete, so a CClientApp has to be created with new.
 */
#include "Host/CClientApp.h"

#include <cstring>

#include "Foundation/Bundle.h"

// The first row whose two texts both occur in the identity wins, so narrow rows must stand before
// general ones: "Adobe Acrobat" would also match the plain "Adobe" row.
const CClientApp::SAppSignature CClientApp::sAppSignature[] = {
    {"Apple Computer", "TWAINBridge", kTwainBridge},
    {"Apple Computer, Inc.", "Image Capture", kImageCapture},
    {"Apple", "Image Capture TWAIN", kImageCaptureTwain},
    {"Adobe", "Adobe Acrobat", kAcrobat},
    {"Adobe Systems, Inc.", "Adobe Photoshop CS3", kPhotoshopCS3},
    {"Adobe", "Adobe", kAdobe},
    {"Microsoft", "Microsoft", kMicrosoft},
    {"NewSoftInc", "ScanModule", kScanModule},
};
const uint32_t CClientApp::CLIENTAPP_COUNT = sizeof(sAppSignature) / sizeof(sAppSignature[0]);

CClientApp* CClientApp::sClientApp = nullptr;

std::string CClientApp::FieldText(const char (&field)[34], bool* cString) {
    const auto first = static_cast<unsigned char>(field[0]);
    // After the length byte 33 bytes remain in the field, so this limit keeps the copy inside it.
    // A zero byte gives an empty text.
    if (first <= 33) {
        if (cString != nullptr) *cString = false;
        return std::string(field + 1, first);
    }
    // A zero-terminated text that fills the whole field counts as 34 characters.
    if (cString != nullptr) *cString = true;
    return std::string(field, ::strnlen(field, sizeof field));
}

int32_t CClientApp::KindForIdentity(const TW_IDENTITY& host) {
    bool manufacturerIsCString = false;
    const std::string manufacturer = FieldText(host.Manufacturer, &manufacturerIsCString);
    const std::string product = FieldText(host.ProductName);
    if (manufacturer == kMakerName) return kMakerHost;
    int32_t kind = kUnknown;
    for (uint32_t i = 0; i < CLIENTAPP_COUNT; ++i) {
        if (manufacturer.find(sAppSignature[i].manufacturer) != std::string::npos &&
            product.find(sAppSignature[i].productName) != std::string::npos) {
            kind = sAppSignature[i].kind;
            break;
        }
    }
    // Applies to the general Adobe row alone; Acrobat and Photoshop CS3 keep their kinds.
    // RequireNextTransferRequest treats the two Adobe forms differently.
    if (kind == kAdobe && manufacturerIsCString) kind = kAdobeCString;
    return kind;
}

CClientApp::CClientApp(const TW_IDENTITY* host) {
    mBackgroundOnly =
        kd::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("LSBackgroundOnly")).toBool();
    if (host != nullptr) mKind = KindForIdentity(*host);
    // The old record goes first: its destructor clears sClientApp, which is then set to this one.
    delete sClientApp;
    sClientApp = this;
}

CClientApp::~CClientApp() {
    if (sClientApp == this) sClientApp = nullptr;
}

void CClientApp::DeleteCurrent() { delete sClientApp; }

bool CClientApp::RequireNextTransferRequest() const {
    return mKind == kImageCapture || mKind == kImageCaptureTwain || mKind == kAdobe || mKind == kPhotoshopCS3;
}

bool CClientApp::IsDisableDetectPageType() const {
    // The range takes in kinds 1 to 7, so renumbering the enum changes the answer.
    return (mKind >= kTwainBridge && mKind <= kAcrobat) || mKind == kScanModule;
}
