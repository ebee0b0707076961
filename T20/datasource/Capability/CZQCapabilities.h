// The scanner's capabilities as the data source negotiates them: the pool built from the
// general and device tables, the five DAT_CAPABILITY messages with their per-capability
// handlers (unit conversion, dependent capabilities kept consistent, paper and area
// mapped to TWAIN's), the side selector's back-side twins, the paper and scan sizes, the
// collections handed to the settings window, and the saved settings and favourites.
//
// The data source object owns one of these from OPENDS to CLOSEDS and tells it its TWAIN
// state and the host's kind through two functions. Everything runs on the host's thread.
// Triplet operations answer a TWAIN condition code (TWCC_SUCCESS or the failure's code);
// the data source turns a non-zero code into TWRC_FAILURE.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CCapPool.h"
#include "CapTwain.h"
#include "CapTypes.h"

class KD_CAP_EXPORT CZQCapabilities {
public:
    // A capability handler: message is MSG_GET for every query and for MSG_RESET, MSG_SET
    // for a set; *handled = 1 when the handler answered or stored the request itself.
    using Handler = uint16_t (CZQCapabilities::*)(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                                   uint16_t* handled);
    struct SCapHandler {
        uint16_t capId;
        Handler handler;
    };
    static const SCapHandler sGeneralCapHandlers[];
    static const uint32_t CAPHANDLERS_COUNT;
    static const SCapHandler sZQDSCapHandlers[];
    static const uint32_t ZQDSCAPHANDLERS_COUNT;

    // Host kinds whose accommodations live here.
    static constexpr int32_t kHostKindThresholdAsUInt16 = 1;  // sends ICAP_THRESHOLD as UINT16
    static constexpr int32_t kHostKindNoDirection = 9;        // must not see text-direction recognition

    // What SetupCapabilities takes from the platform: the user's measurement units
    // ("Centimeters" makes A4 the default paper), the bundle's paper table and the
    // preferences file (none when missing).
    struct SSetupInputs {
        QString measurementUnits;
        QVariantList originalPapers;
        std::optional<QVariantMap> preferences;
    };
    static SSetupInputs PlatformSetupInputs();
    // The bundle's "ZQPaperSize.plist" rows; empty when the bundle cannot be found.
    static QVariantList LoadOriginalPapers();

    CZQCapabilities();
    ~CZQCapabilities();
    CZQCapabilities(const CZQCapabilities&) = delete;
    CZQCapabilities& operator=(const CZQCapabilities&) = delete;

    // Data source state (0 closed, 1 open, 2 enabled, 4 transfer ready, 5 transferring).
    void SetStateFunction(std::function<int32_t()> function) { mState = std::move(function); }
    // The host's kind (0 when unknown).
    void SetHostKindFunction(std::function<int32_t()> function) { mHostKind = std::move(function); }

    // Builds the pool (general table merged with the device table), installs the record
    // operations, completes CAP_SUPPORTEDCAPS, sets the default paper, the identity tone
    // curves, the user gamma data and the supported papers. False when the pool cannot be
    // built.
    bool SetupCapabilities(const SSetupInputs& inputs);
    bool SetupCapabilities() { return SetupCapabilities(PlatformSetupInputs()); }
    // Destroys the pool (CLOSEDS) and the open snapshot.
    void DestroyCapabilities();
    CCapPool* Pool() const { return mPool.get(); }

    uint16_t GetCapability(TW_CAPABILITY* request);
    uint16_t GetCurrentCapability(TW_CAPABILITY* request);
    uint16_t GetDefaultCapability(TW_CAPABILITY* request);
    uint16_t ResetCapability(TW_CAPABILITY* request);
    uint16_t SetCapability(TW_CAPABILITY* request);

    Handler GetCapHandler(uint16_t capId) const;
    // The id a request names: 0xFFFF (none) for text-direction recognition asked by host
    // kind 9; the back-side twin while the side selector reads -1 and the pool has one.
    uint16_t CapID(uint16_t capId) const;
    // Re-applies the MSG_SET side effects of the stored value (no id mapping).
    void SyncCapability(uint16_t capId);

    // The chosen paper's size in 1/1200 inch (the maximum size for the user's own area).
    tagKSize GetCurrentPaperSize();
    // The size the scanner is asked for, in 1/1200 inch. forScan uses the detected page
    // size when page-size detection, text-direction recognition or automatic resolution
    // is on.
    tagKSize GetScanSize(bool forScan);
    void SetDetectedPageSize(float width, float length);

    // Shared with the settings window: {"OriginalPapers", "CustomPapers"} and the user's
    // gamma sets. The window may replace "CustomPapers" and the gamma sets in place.
    QVariantMap* SupportedPapers() { return &mSupportedPapers; }
    QVariantList* UserGammaDatas() { return &mUserGammaDatas; }
    // Adds "CapabiltyObject" (CCapPool*), "SupportedPapers" (QVariantMap*) and
    // "UserGammaDatas" (QVariantList*) to the settings window's parameter dictionary.
    void SetupUserInterfaceParameters(QVariantMap* parameters);

    // Saved settings. Load restores "CapData" of the preferences file (OPENDS); Save writes
    // the current record into it; Check clears the chosen favourite's name when the
    // settings no longer equal that favourite (ENABLEDS, ENABLEDSUIONLY in state 1).
    bool LoadCustomCapabilities();
    bool SaveCustomCapabilities();
    void CheckCapabilities(bool showUI);
    // The record flattened at OPENDS and again at DISABLEDS; the favourite name's marker
    // 255 compares against it.
    void RenewOpenSnapshot();
    void ReleaseOpenSnapshot() { mOpenSnapshot.clear(); }
    const std::vector<uint8_t>& OpenSnapshot() const { return mOpenSnapshot; }

    // Handlers, public so that the tables can name them.
    uint16_t HandlePhysicalSize(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleCapFrames(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandlePixelType(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleBitDepth(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleFeederEnabled(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleResolution(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleThreshold(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleDocumentSize(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleToneSettings(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleSupportedSize(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleScanArea(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleXferCount(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleDuplexEnabled(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleAutoFeed(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);
    uint16_t HandleAutomaticDeskew(uint16_t message, TW_CAPABILITY* request, CCapability* object, uint16_t* handled);

private:
    int32_t State() const { return mState ? mState() : 0; }
    int32_t HostKind() const { return mHostKind ? mHostKind() : 0; }
    // Answers a query with a temporary read-only one-value holding one property.
    uint16_t AnswerOneValue(TW_CAPABILITY* request, CCapability* object, ECapProperty property);
    uint16_t Query(TW_CAPABILITY* request, ECapProperty property, bool reset);
    // The request stored into the object (MSG_SET); a TWAIN condition code.
    static uint16_t Accept(TW_CAPABILITY* request, CCapability* object);
    void SetScanArea(float x, float y, float width, float height);

    int32_t SInt(uint16_t capId) const;
    uint32_t UInt(uint16_t capId) const;
    float Float(uint16_t capId) const;
    void SetSInt(uint16_t capId, int32_t value);
    void SetUInt(uint16_t capId, uint32_t value);
    void SetFloat(uint16_t capId, float value);

    std::unique_ptr<CCapPool> mPool;
    std::function<int32_t()> mState;
    std::function<int32_t()> mHostKind;
    QVariantMap mSupportedPapers;
    QVariantList mUserGammaDatas;
    std::vector<uint8_t> mOpenSnapshot;
    float mDetectedWidth = 0;
    float mDetectedLength = 0;
};
