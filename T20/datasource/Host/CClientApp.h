// The host the data source runs in, recognised from the identity it presents at OPENDS,
// and the few behaviours that depend on it. One record per connection.
#pragma once

#include <cstdint>
#include <string>

#include "kd/Twain.h"

class CClientApp {
public:
    // Host kinds.
    enum : int32_t {
        kUnknown = 0,
        kTwainBridge = 1,
        kImageCapture = 2,
        kImageCaptureTwain = 3,
        kAdobe = 4,
        kPhotoshopCS3 = 5,
        kMicrosoft = 6,
        kAcrobat = 7,
        kAdobeCString = 8,  // kind 4 with a zero-terminated manufacturer
        kScanModule = 9,
        kMakerHost = 10,    // the maker's own application
    };

    struct SAppSignature {
        const char* manufacturer;
        const char* productName;
        int32_t kind;
    };
    static const SAppSignature sAppSignature[];
    static const uint32_t CLIENTAPP_COUNT;

    // The manufacturer text that marks the maker's own application.
    static constexpr const char* kMakerName = "Kesto Electronics";

    // Builds the record from the host's identity and makes it the current one, deleting
    // any earlier one.
    explicit CClientApp(const TW_IDENTITY* host);
    ~CClientApp();
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    static CClientApp* Current() { return sClientApp; }
    static void DeleteCurrent();

    int32_t Kind() const { return mKind; }
    bool IsBackgroundOnly() const { return mBackgroundOnly; }
    // Hosts that need a fresh MSG_XFERREADY for every further page.
    bool RequireNextTransferRequest() const;
    // Hosts for which page-type detection is switched off when they enable without the dialog.
    bool IsDisableDetectPageType() const;

    // The text of an identity string field: length-prefixed when its first byte is at most
    // 33, otherwise a zero-terminated string read no further than the field's end. *cString
    // tells which form it was.
    static std::string FieldText(const char (&field)[34], bool* cString = nullptr);
    // The kind the identity's texts give (without the background-only lookup).
    static int32_t KindForIdentity(const TW_IDENTITY& host);

private:
    static CClientApp* sClientApp;
    int32_t mKind = kUnknown;
    bool mBackgroundOnly = false;
};
