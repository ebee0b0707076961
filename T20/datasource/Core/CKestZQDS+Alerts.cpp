// Device alerts, the continuous-feeding alert and the roller and pad exchange reminder.
// Texts are keys of the data source bundle's strings; the alert is drawn by the host's own
// alert when the host is the maker's application (CAlertPresenter.h).
#include <QDebug>
#include <QVariantMap>

#include "Capability/CDataSourcePreferences.h"
#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "Foundation/Bundle.h"
#include "Foundation/Clock.h"
#include "Host/CAlertPresenter.h"
#include "Host/CClientApp.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"

namespace se = kd::scanerr;

namespace {

struct SAlertRow {
    uint32_t error;
    const char* message;
    const char* info;
};

constexpr SAlertRow kAlertTable[] = {
    {se::OutOfMemory, "Memory Error Message", "Memory Error Info"},
    {se::ScannerNotFound, "Device Not Found Message", "Device Not Found Info"},
    {se::NotReady, "Not Ready Message", "Not Ready Info"},
    {se::NoPaper, "Medium Not Present Message", "Medium Not Present Info"},
    {se::PaperJam, "Paper Jam Message", "Paper Jam Info"},
    {se::CoverOpen, "Cover Open Message", "Cover Open Info"},
    {se::DoubleFeed, "Double Feed Detect Message", "Double Feed Detect Info"},
    {se::LampError, "Lamp Error Message", "Lamp Error Info"},
    {se::HardwareError, "Hardware Error Message", "Hardware Error Info"},
    {se::IllegalRequest, "Illegal Request Message", "Illegal Request Info"},
    {se::TimeOut, "Time out Error Message", "Time out Error Info"},
    {se::CommandSequenceError, "Command Sequence Error Message", "Command Sequence Error Info"},
    {se::SystemResourceFailure, "System Resource Failure Message", "System Resource Failure Info"},
    {se::OtherDeviceError, "Unknown DeviceError Message", "Unknown DeviceError Info"},
    // The exchange with the scanner broke off (a halted pipe, an answer without its data).
    {se::UsbIoError, "Communication Error Message", "Communication Error Info"},
    {se::PipeStall, "Communication Error Message", "Communication Error Info"},
    // Another program holds the scanner; a device that is not this model answered.
    {se::UsbBusy, "Device Busy Message", "Device Busy Info"},
    {se::UnsupportedDevice, "Unsupported Device Message", "Unsupported Device Info"},
    {se::NoDocumentFed, "No Page Message", "No Page Info"},
};

constexpr const char* kUnknownErrorMessage = "Unknown Error Message";
constexpr const char* kUnknownErrorInfo = "Unknown Error Info";

// The errors the review switch ("CheckErrorMessage") shows, in order.
constexpr uint32_t kReviewErrors[] = {0x100,   0x40000, 0x50000, 0x30000,  0x20000,  0x60000, 0x10000, 0x70000,
                                      0xB0000, 0xC0000, 0xA0000, 0x80000,  0x800000, 0xF0000, 2,       0x8000001};

constexpr uint32_t kDefaultRollerLimit = 100000;
constexpr uint32_t kDefaultPadLimit = 10000;
// The reminders' "do not show again", as the settings window's alert stores it.
const QString kRollerReminderOffKey = QStringLiteral("RollerExchangeMessageNotDisplayed");
const QString kPadReminderOffKey = QStringLiteral("PadExchangeMessageNotDisplayed");

kd::Bundle* DataSourceBundle() {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&DataSourceBundle));
    if (bundle == nullptr || bundle->identifier() != CDataSourcePreferences::kBundleIdentifier)
        bundle = kd::Bundle::withIdentifier(CDataSourcePreferences::kBundleIdentifier);
    return bundle;
}

int UnknownErrorNumber(uint32_t error) {
    return (error & se::ImageProcessing) != 0 ? static_cast<int>(error & ~uint32_t(se::ImageProcessing)) : 0;
}

QString UnknownErrorText(uint32_t error) {
    kd::Bundle* bundle = DataSourceBundle();
    const QString format = bundle != nullptr ? bundle->localizedString(kUnknownErrorMessage, QStringLiteral(""))
                                             : QString();
    return kd::format(format, UnknownErrorNumber(error));
}

// A whole count kept in the settings (a number, or its digits as text); a value of any other
// kind or size is named on the log and the default counts instead.
uint32_t StoredCount(const QVariantMap& preferences, const QString& key, uint32_t fallback) {
    const auto it = preferences.constFind(key);
    if (it == preferences.constEnd()) return fallback;
    const int type = it->metaType().id();
    bool ok = false;
    qulonglong value = 0;
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        const qlonglong n = it->toLongLong();
        ok = n >= 0;
        value = qulonglong(n);
    } else if (type == QMetaType::UInt || type == QMetaType::ULongLong) {
        value = it->toULongLong(&ok);
    } else if (type == QMetaType::QString) {
        const QString text = it->toString();
        value = text.toULongLong(&ok);
        ok = ok && !text.isEmpty() && text.front().isDigit();
    }
    if (ok && value <= 0xFFFFFFFFull) return uint32_t(value);
    const QString shown = type == QMetaType::QString ? QLatin1Char('"') + it->toString().left(40) + QLatin1Char('"')
                          : it->canConvert<QString>() && !it->toString().isEmpty() ? it->toString()
                                                                                    : QString::fromLatin1(it->typeName());
    qWarning().noquote() << QStringLiteral("Data source settings: %1 = %2 is not a count it takes; using its default %3")
                                .arg(key, shown)
                                .arg(fallback);
    return fallback;
}

}  // namespace

QString CKestZQDS::LocalizedText(const char* key) {
    kd::Bundle* bundle = DataSourceBundle();
    return bundle != nullptr ? bundle->localizedString(QString::fromUtf8(key), QStringLiteral("")) : QString();
}

CKestZQDS::SAlertTexts CKestZQDS::AlertTextsFor(uint32_t error) {
    if (error == se::None || error == se::OperatorAbort || error == se::StopWithoutMessage) return {nullptr, nullptr, false};
    for (const SAlertRow& row : kAlertTable)
        if (row.error == error) return {row.message, row.info, error == se::NoDocumentFed};
    return {kUnknownErrorMessage, kUnknownErrorInfo, false};
}

QString CKestZQDS::ContinueModeMessage(uint32_t error) {
    switch (error) {
        case se::NoPaper: return LocalizedText("Medium Not Present Message");
        case se::PaperJam: return LocalizedText("Paper Jam Message");
        case se::CoverOpen: return LocalizedText("Cover Open Message");
        case se::DoubleFeed:
        case se::EndOfBatch: return LocalizedText("Double Feed Detect Message");
        default: return UnknownErrorText(error);
    }
}

bool CKestZQDS::IsHostWithoutInterface() const {
    CCapPool* pool = const_cast<CKestZQDS*>(this)->Pool();
    return !mDialogShown && !IsMakerHost() && CAlertPresenter::Override() == nullptr && pool != nullptr &&
           GetCapSIntValue(pool, CAP_INDICATORS) == 0;
}

uint16_t CKestZQDS::FaultConditionCode(uint32_t error) {
    switch (error) {
        case se::PaperJam: return TWCC_PAPERJAM;
        case se::DoubleFeed:
        case se::EndOfBatch: return TWCC_PAPERDOUBLEFEED;
        case se::CoverOpen: return KDCC_COVEROPEN;
        case se::NoPaper:
        case se::NoDocumentFed: return KDCC_NOPAPER;
        case se::ScannerNotFound:
        case se::NotReady: return TWCC_CHECKDEVICEONLINE;
        case se::TimeOut: return KDCC_NORESPONSE;
        case se::UsbIoError:
        case se::PipeStall: return KDCC_COMMUNICATION;
        case se::UsbBusy: return KDCC_BUSY;
        case se::UnsupportedDevice: return KDCC_NOTSUPPORTED;
        case se::OutOfMemory: return TWCC_LOWMEMORY;
        default: return TWCC_OPERATIONERROR;
    }
}

int32_t CKestZQDS::FailScannerCheck(uint32_t error) {
    // A scanner that is there but cannot be used (cover open, busy, not answering, another
    // device, gone during the check) is named, not reported as a missing source. Errors
    // without a text of their own stay "no source", as when no scanner is found at all.
    const SAlertTexts texts = AlertTextsFor(error);
    if (texts.message == nullptr || texts.message == kUnknownErrorMessage) return 0;
    // At open no host has said yet whether it shows an interface. The maker's own host draws
    // the alert itself; any other host hears the fault in the open's condition code and
    // tells it in its own way, with no modal alert of ours in a process that may have no
    // user to answer it.
    if (IsMakerHost() && !IsBackgroundOnlyHost()) ShowAlert(error);
    mFaultCondition = mLastFaultCondition = 0;
    mSetupFault = FaultConditionCode(error);
    return 0;
}

uint16_t CKestZQDS::EndAfterAlert(uint16_t answer) {
    const uint16_t fault = mFaultCondition;
    mFaultCondition = 0;
    if (fault != 0) return SetConditionCode(fault, TWRC_FAILURE);
    return SetConditionCode(TWCC_SUCCESS, answer);
}

uint32_t CKestZQDS::ShowAlert(uint32_t error) {
    if (error == se::None || error == se::StopWithoutMessage) {
        SetConditionCode(TWCC_SUCCESS, 0);
        return 0;
    }
    if (error == se::OperatorAbort) {
        SetConditionCode(TWCC_SUCCESS, 0);
        return 3;
    }
    if (IsHostWithoutInterface()) {
        // An alert nobody sees would wait for ever: the host hears the fault at once, and
        // the scan stops as if the user had answered the alert.
        mFaultCondition = FaultConditionCode(error);
        mLastFaultCondition = mFaultCondition;
        SetConditionCode(mFaultCondition, 0);
        return 3;
    }
    const SAlertTexts texts = AlertTextsFor(error);
    const bool tableRow = texts.message != kUnknownErrorMessage;
    SDSAlert alert;
    alert.messageText = tableRow ? LocalizedText(texts.message) : UnknownErrorText(error);
    alert.informativeText = LocalizedText(texts.info);
    alert.buttons << LocalizedText("OK");
    if (texts.withCancel) alert.buttons << LocalizedText("Cancel");
    alert.style = SDSAlert::Critical;

    // An error without a row of its own would take the plain dialog, which a run of the
    // maker's application without a window never shows: the scan would wait on it for good.
    // That run answers every alert at once through its own.
    const bool useHostAlert = IsMakerHost() && !IsBackgroundOnlyHost() &&
                              (tableRow || CAlertPresenter::HostAnswersWithoutWindow());
    if (mUI) mUI->setScanPanelWorksWhenModal(false);
    const std::optional<int> answer = CAlertPresenter::Present(alert, useHostAlert);
    if (mUI) mUI->setScanPanelWorksWhenModal(true);
    SetConditionCode(TWCC_SUCCESS, 0);
    if (!answer) return 0;
    return (error == se::NoDocumentFed && *answer == 1) ? 2 : 3;
}

int CKestZQDS::AnswerContinueModeAlertWithoutWindow(uint32_t error) {
    // The window's answers: 1 retry, 3 continue, anything else stop.
    constexpr int kStop = 2, kRetry = 1, kContinue = 3;
    if (IsHostWithoutInterface()) {
        // Nobody could clear the feeder or answer: the scan stops as after Stop, and the
        // host hears the fault at once through its condition code, as with every alert.
        mFaultCondition = FaultConditionCode(error);
        mLastFaultCondition = mFaultCondition;
        return kStop;
    }
    // The maker's host running without a window answers through its own alert at once.
    // Stop comes first, as the answer for when nobody is there: retrying or continuing
    // would only meet the same jam, cover or double feed again.
    SDSAlert alert;
    alert.messageText = ContinueModeMessage(error);
    alert.informativeText =
        LocalizedText(AlertTextsFor(error == se::EndOfBatch ? uint32_t(se::DoubleFeed) : error).info);
    alert.buttons << LocalizedText("Stop") << LocalizedText("Continue") << LocalizedText("Retry");
    alert.style = SDSAlert::Critical;
    const std::optional<int> answer = CAlertPresenter::Present(alert, true);
    if (answer == 0) return kContinue;
    if (answer == -1) return kRetry;
    return kStop;
}

uint32_t CKestZQDS::ShowContinueModeAlert(uint32_t error) {
    uint32_t result = 3;
    int answer = 0;
    if (IsHostWithoutInterface() ||
        (!mDialogShown && IsMakerHost() && !IsBackgroundOnlyHost() && CAlertPresenter::HostAnswersWithoutWindow())) {
        // A window would wait for an answer nobody can give.
        answer = AnswerContinueModeAlertWithoutWindow(error);
    } else {
        // The alert belongs to the settings window, made when it does not exist yet;
        // without it the answer is stop.
        if (!mUI) CreateUserInterfaceObject();
        answer = mUI ? mUI->runModalContinueModeAlert(error == se::EndOfBatch, ContinueModeMessage(error)) : 0;
    }
    if (answer == 1) {
        mPendingSheetImages = 0;
        result = 2;
    } else if (answer == 3) {
        mUIScanMode = 6;
        const int32_t images = GetCapSIntValue(Pool(), CAP_DUPLEXENABLED) != 0 ? 2 : 1;
        mContinueCount = images;
        mPendingSheetImages = images;
        result = 0;
    } else {
        mPendingSheetImages = 0;
        result = 3;
    }
    if (mDriver) {
        mDriver->SetScannerError(0);
        mDriver->Refresh();
    }
    SetConditionCode(mFaultCondition != 0 ? mFaultCondition : uint16_t(TWCC_SUCCESS), 0);
    return result;
}

void CKestZQDS::RemindOfExchangeWithoutWindow(const QVariantMap& preferences, bool pad) {
    // The user's "do not show again" holds here too.
    if (preferences.value(pad ? kPadReminderOffKey : kRollerReminderOffKey).toBool()) return;
    SDSAlert alert;
    alert.messageText = LocalizedText(pad ? "PadExchangeMessage" : "RollerExchangeMessage");
    alert.informativeText = LocalizedText(pad ? "PadExchangeInfo" : "RollerExchangeInfo");
    alert.buttons << LocalizedText("OK");
    alert.style = SDSAlert::Informational;
    // The maker's application tells it in its own way (a run without a window answers at
    // once); any other host hears it on its log, the process's standard error.
    if (IsMakerHost() && CAlertPresenter::HostAlertProc() != nullptr && CAlertPresenter::Present(alert, true)) return;
    qWarning().noquote() << alert.messageText + QLatin1Char(' ') + alert.informativeText;
}

void CKestZQDS::ShowRollerExchangeAlert() {
    ZQUIControllerMaker maker = LookUpZQUIControllerClass(kZQUIControllerClassName);
    if (!mRollerCheckPending || mUI) return;
    const QVariantMap preferences = CDataSourcePreferences::Read().value_or(QVariantMap());
    const uint32_t rollerLimit = StoredCount(preferences, CDataSourcePreferences::kExchangeRollerCount, kDefaultRollerLimit);
    const uint32_t padLimit = StoredCount(preferences, CDataSourcePreferences::kExchangePadCount, kDefaultPadLimit);

    if (mDriver) {
        uint8_t info[97] = {};
        uint32_t counters[4] = {};
        if (mDriver->GetStatus(kStatusScannerInfo, info) == se::None &&
            mDriver->GetStatus(kStatusServiceData, counters) == se::None) {
            const bool backgroundOnly = IsBackgroundOnlyHost();
            // Without a window for it the reminder is a message to the host; a background
            // host keeps its notification, which is no window either. A presenter installed
            // in the process answers alerts itself, whatever the display.
            const bool windowless = !backgroundOnly && (IsHostWithoutInterface() ||
                                                        (IsMakerHost() && CAlertPresenter::HostAnswersWithoutWindow()) ||
                                                        (CAlertPresenter::Override() == nullptr &&
                                                         CAlertPresenter::ProcessShowsNoWindows()));
            for (const bool pad : {false, true}) {
                if (counters[pad ? 2 : 1] < (pad ? padLimit : rollerLimit)) continue;
                if (windowless) {
                    RemindOfExchangeWithoutWindow(preferences, pad);
                } else if (std::unique_ptr<IZQUIController> window = maker ? maker() : nullptr) {
                    window->runModalRollerExchangeAlert(QString(), pad, backgroundOnly);
                }
            }
        }
    }
    mRollerCheckPending = false;
    if (preferences.value(CDataSourcePreferences::kCheckErrorMessage).toBool())
        for (uint32_t error : kReviewErrors) ShowAlert(error);
}

bool CKestZQDS::WaitForUserAction(bool autoStart) {
    if (!mUI && !CreateUserInterfaceObject()) return true;
    mUI->updateScanPanel(kZQScanPanelWaitingForFeed);
    const double delaySeconds = GetCapFloatValue(Pool(), CCAP_KDI_AUTOSTARTDELAY);
    const int token = mUI->beginScanPanelModalSession();
    int outcome = 0;
    qint64 readySinceMs = -1;
    while (outcome == 0) {
        mUI->idleScanPanel();
        if (autoStart) {
            if (IsDocumentReady(nullptr)) {
                const qint64 nowMs = kd::Clock::current().monotonicMs();
                if (readySinceMs < 0) readySinceMs = nowMs;
                if (nowMs - readySinceMs > static_cast<qint64>(delaySeconds * 1000.0)) outcome = 1;
            } else {
                readySinceMs = -1;
            }
        }
        if (outcome != 0) break;
        uint32_t keys = 0;
        if (mDriver && mDriver->GetStatus(kStatusPanelKey, &keys) == se::None) {
            if (keys & 0x1) outcome = 1;
            else if (keys & 0x2) outcome = 2;
        }
        if (outcome == 0) outcome = mUI->scanPanelStatus();
    }
    mUI->endScanPanelModalSession(token);
    mUI->updateScanPanel(outcome == 2 ? 0 : kZQScanPanelStarted);
    return outcome == 2;
}
