// PerchAppCntlr(AppleEvent): the events exchanged with the application, and the agent's
// login item.
#include "PerchAppCntlr.h"

#include <QFileInfo>
#include <QVariantMap>

#include "Carbon/AEManager.h"
#include "Foundation/PropertyList.h"
#include "LoginItemsAE.h"
#include "PerchAppKeys.h"
#include "PerchApp_AboutWindow.h"

using namespace kd::carbon;
using namespace PerchKeys;

AEDesc PerchAppCntlr::getTargetDescriptor() const {
    // Both the path and the identifier have to be known. Otherwise the descriptor stays empty and
    // the trans methods, which test mTargetAppAed.isNull(), send no event. init() stores the
    // result once, after it has set the handlers up.
    if (mEnv.mainAppPath.isEmpty() || mEnv.mainAppIdentifier.isEmpty()) return {};
    return AEDesc::bundleID(mEnv.mainAppIdentifier);
}

// The handlers capture this, so they must be gone before the controller is; the destructor calls
// removeAppleEvent() first for that reason. They are installed before listening starts, so an
// event that comes in at once finds its handler.
void PerchAppCntlr::setAppleEvent() {
    if (!mEnv.listenForEvents || mEnv.agentIdentifier.isEmpty()) return;
    AEManager& manager = AEManager::shared();
    manager.installEventHandler(kClassLaunch, kEventCheckStatus,
                                [this](const AppleEvent& e, AppleEvent& r) { return handleCheckStatus(e, r); });
    manager.installEventHandler(kClassPerch, kEventConnect,
                                [this](const AppleEvent& e, AppleEvent& r) { return handleButtonAction(e, r); });
    // The platform's own quit request.
    manager.installEventHandler(kCoreEventClass, kAEQuitApplication, [this](const AppleEvent&, AppleEvent&) {
        if (mEnv.quit) mEnv.quit();
        return noErr;
    });
    // Set before startListening() and whatever its result, so that removeAppleEvent() takes the
    // installed handlers out even when listening could not start.
    mListening = true;
    if (manager.startListening(mEnv.agentIdentifier) == noErr) manager.attachToEventLoop();
}

void PerchAppCntlr::removeAppleEvent() {
    // The flag also makes a second call return at once.
    if (!mListening) return;
    mListening = false;
    AEManager& manager = AEManager::shared();
    manager.removeEventHandler(kClassLaunch, kEventCheckStatus);
    manager.removeEventHandler(kClassPerch, kEventConnect);
    manager.removeEventHandler(kCoreEventClass, kAEQuitApplication);
    manager.stopListening();
}

// Tells the launched application why it was started. A key press goes before a chosen job, and a
// job before a plain launch: with mButtonStatus 2, mScanModeNum 3 and no connection error the
// record holds kLaunchKey and 2. Answering also marks the application as running and restarts the
// poll that launchMainApp() stopped.
OSErr PerchAppCntlr::handleCheckStatus(const AppleEvent&, AppleEvent& reply) {
    int type = kLaunchPlain;
    qint64 data = mConnectErr;
    if (mButtonStatus != 0) {
        type = kLaunchKey;
        // With a connection error the type stays kLaunchKey, but the data is 0 instead of the key.
        data = mConnectErr == 0 ? qint64(mButtonStatus) : 0;
    } else if (mScanModeNum != 0) {
        // The first-scan entry has job number -1, which is nonzero and so counts as a job too.
        type = kLaunchJob;
        data = mScanModeNum;
    }
    const QVariantMap record{{kLaunchTypeKey, qint64(type)}, {kDataForScanKey, data}};
    reply.putParam(kKeyReturn, AEDesc(typeAppParameters, kd::PropertyList::toData(record, kd::PropertyList::Format::Xml)));
    mOpenAppStatus = true;
    if (mVersionPanel) mVersionPanel->hide();
    runTimer();
    return noErr;
}

// While the application runs, the key status is stored and passed on to it with connection status
// 0. Otherwise the event may launch it: when the launched flag is nonzero or mStartingAppPlugInScn
// is on.
OSErr PerchAppCntlr::handleButtonAction(const AppleEvent& event, AppleEvent&) {
    const std::int32_t keyStatus = event.paramInt32(kKeyStatus).value_or(0);
    const std::int32_t launch = event.paramInt32(kKeyLaunched).value_or(0);
    if (mOpenAppStatus) {
        mButtonStatus = std::uint32_t(keyStatus);
        transConnectInfo(0, mButtonStatus, true);
    } else if (launch != 0 || mStartingAppPlugInScn) {
        launchMainApp();
    }
    return noErr;
}

namespace {

void sendIgnoringErrors(const PerchAppEnv& env, const AppleEvent& event, AppleEvent* reply, std::int32_t mode,
                        std::int32_t timeout) {
    // The result is dropped, so callers go on the same way whether or not the event was delivered.
    if (env.sendEvent) env.sendEvent(event, reply, mode, timeout);
}

}  // namespace

void PerchAppCntlr::transConnectInfo(std::int16_t connectStatus, std::uint32_t btnStatus, bool appStatus) {
    if (mTargetAppAed.isNull()) return;
    AppleEvent event(kClassPerch, kEventConnect, mTargetAppAed);
    event.putParam(kKeyParam, AEDesc::int16(connectStatus));
    // The cast keeps the bits of the unsigned status; handleButtonAction() casts the other way on
    // receipt.
    event.putParam(kKeyStatus, AEDesc::int32(std::int32_t(btnStatus)));
    event.putParam(kKeyLaunched, AEDesc::int32(appStatus ? 1 : 0));
    sendIgnoringErrors(mEnv, event, nullptr, kSendNoReply, kAEDefaultTimeout);
}

void PerchAppCntlr::transAppDataCheck(bool) {
    // The send asks for a reply without a time limit, so the settings are read after the answer.
    // With no target the record is read as it stands.
    if (!mTargetAppAed.isNull()) {
        AppleEvent reply;
        // The application writes its settings file before it answers.
        sendIgnoringErrors(mEnv, AppleEvent(kClassPerch, kEventAppData, mTargetAppAed), &reply, kSendWaitReply,
                           kNoTimeOut);
    }
    checkAppDataPlist(true);
}

void PerchAppCntlr::transAppActiveWindowInfo() {
    if (mTargetAppAed.isNull()) return;
    AppleEvent event(kClassPerch, kEventActiveWindow, mTargetAppAed);
    event.putParam(kKeyParam, AEDesc::int32(1));
    sendIgnoringErrors(mEnv, event, nullptr, kSendNoReply, kAEDefaultTimeout);
}

void PerchAppCntlr::transVersionPanelInfo() {
    if (mTargetAppAed.isNull()) return;
    AppleEvent event(kClassPerch, kEventVersionPanel, mTargetAppAed);
    event.putParam(kKeyParam, AEDesc::int32(1));
    AppleEvent reply;
    // Waits for the answer like transAppDataCheck(), but the content of the reply is not used.
    sendIgnoringErrors(mEnv, event, &reply, kSendWaitReply, kNoTimeOut);
}

void PerchAppCntlr::transScanInfo(int jobNum) {
    if (mTargetAppAed.isNull()) return;
    AppleEvent event(kClassPerch, kEventScan, mTargetAppAed);
    event.putParam(kKeyParam, AEDesc::int32(jobNum));
    sendIgnoringErrors(mEnv, event, nullptr, kSendNoReply, kAEDefaultTimeout);
}

void PerchAppCntlr::transCloseAppInfo() {
    if (mTargetAppAed.isNull()) return;
    sendIgnoringErrors(mEnv, AppleEvent(kCoreEventClass, kAEQuitApplication, mTargetAppAed), nullptr, kSendNoReply,
                       kAEDefaultTimeout);
}

// ---- Login items ------------------------------------------------------------------------------

QString PerchAppCntlr::loginIdentity() const { return LoginItemsAE::loginItemURLForPath(mEnv.agentPath); }

// False means "not found" as well as "no identity" and "list unreadable".
bool PerchAppCntlr::checkLoginItem() const {
    const QString identity = loginIdentity();
    if (identity.isEmpty()) return false;
    QVariantList items;
    if (LIAECopyLoginItems(&items) != LoginItemsAE::kNoErr) return false;
    for (const QVariant& item : items)
        if (item.toMap().value(LoginItemsAE::kURLKey).toString() == identity) return true;
    return false;
}

namespace {

// "file:///a/b/Name/" -> ("file:///a/b", "Name").
std::pair<QString, QString> splitURL(QString url) {
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    // Without a slash the whole text is the name and the folder is empty.
    if (slash < 0) return {QString(), url};
    return {url.left(slash), url.mid(slash + 1)};
}

}  // namespace

// Removes at most one entry per call and returns true when it did. A removal shifts the indexes of
// the copied list, so the caller repeats the call, which reads a new list, until it returns false.
bool PerchAppCntlr::deleteJunkLoginItem() {
    const QString identity = loginIdentity();
    if (identity.isEmpty()) return false;
    QVariantList items;
    if (LIAECopyLoginItems(&items) != LoginItemsAE::kNoErr) return false;
    const auto [ownFolder, ownName] = splitURL(identity);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap item = items[i].toMap();
        // Only entries this agent wrote are ever taken for old copies of it.
        if (!item.value(LoginItemsAE::kAgentKey).toBool()) continue;
        const QString url = item.value(LoginItemsAE::kURLKey).toString();
        if (url.isEmpty() || url == identity) continue;
        const auto [folder, name] = splitURL(url);
        if ((folder == ownFolder) != (name == ownName)) {
            if (LIAERemove(i) == LoginItemsAE::kNoErr) return true;
        }
    }
    return false;
}

void PerchAppCntlr::loginEntry(const QString& bundlePath, bool addEntry) {
    if (bundlePath.isEmpty()) return;
    if (addEntry) {
        // The callers in PerchAppCntlr.cpp pass mEnv.agentPath, the very path that
        // checkLoginItem() looks for, so repeated calls add no second entry.
        if (!checkLoginItem() && QFileInfo(bundlePath).isAbsolute()) LIAEAddRefAtEnd(bundlePath, false);
        return;
    }
    const QString identity = LoginItemsAE::loginItemURLForPath(bundlePath);
    QVariantList items;
    if (LIAECopyLoginItems(&items) != LoginItemsAE::kNoErr) return;
    // Runs from the end, because each removal moves the later entries down by one; the indexes
    // still to be visited stay valid. Duplicates of the entry are all tried.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items[i].toMap().value(LoginItemsAE::kURLKey).toString() == identity) LIAERemove(int(i));
}
