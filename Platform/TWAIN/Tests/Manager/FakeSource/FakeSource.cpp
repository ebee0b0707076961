// A tiny data source for the manager's tests. Built several times: FAKE_PRODUCT names it,
// FAKE_REFUSE_OPEN makes it refuse MSG_OPENDS as a source whose scanner is busy, and
// FAKE_NO_ENTRY leaves DS_Entry out.
#include <cstring>

#include "FakeSource.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

#ifndef FAKE_NO_ENTRY

namespace {

// Answers TWAIN operations from fixed data and keeps a record of them that a test can read back
// through the source itself. DS_Entry hands the operation to handle, which matches the triplet
// against a chain of conditions, and then notes it in gProbe. Identity, status and close are
// answered at any time, the rest only between MSG_OPENDS and MSG_CLOSEDS, and image information
// only after an MSG_ENABLEDS without a dialog. A failure leaves its condition code in gCondition
// for the next status request.
TW_IDENTITY gIdentity = [] {
  TW_IDENTITY id{};
  id.Id = 1;
  id.Version.MajorNum = 1;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  kd::twain::setPString(id.Version.Info, "1.0");
  id.ProtocolMajor = TWON_PROTOCOLMAJOR;
  id.ProtocolMinor = TWON_PROTOCOLMINOR;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  kd::twain::setPString(id.Manufacturer, "Fake Maker");
  kd::twain::setPString(id.ProductFamily, "Fake Family");
  kd::twain::setPString(id.ProductName, FAKE_PRODUCT);
  return id;
}();

FakeProbe gProbe{};
TW_UINT16 gCondition = TWCC_SUCCESS;
bool gOpen = false;
bool gXferReady = false;

TW_UINT16 failWith(TW_UINT16 condition) {
  gCondition = condition;
  return TWRC_FAILURE;
}

// Calls back into the manager with this source as origin, so the Id taken over in the identity
// request is what tells the manager who is calling.
TW_UINT16 invokeCallback(TW_UINT16 message) {
  TW_CALLBACK callback{};
  callback.Message = static_cast<TW_INT16>(message);
  return DSM_Entry(&gIdentity, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK,
                   &callback);
}

TW_UINT16 handle(pTW_IDENTITY, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                 TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_GET) {
    auto* id = static_cast<TW_IDENTITY*>(data);
    // The caller's Id is taken over before the copy back, which would otherwise overwrite it with
    // the initial 1.
    gIdentity.Id = id->Id;
    *id = gIdentity;
    ++gProbe.identityRequests;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_OPENDS) {
#ifdef FAKE_REFUSE_OPEN
    return failWith(TWCC_MAXCONNECTIONS);
#endif
    if (gOpen) return failWith(TWCC_SEQERROR);
    gOpen = true;
    ++gProbe.opens;
    if (data != nullptr) *static_cast<TW_IDENTITY*>(data) = gIdentity;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
    // Closing a closed source succeeds too, but only a real close is counted, so opens and closes
    // can be compared.
    if (gOpen) ++gProbe.closes;
    gOpen = false;
    gXferReady = false;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
    auto* status = static_cast<TW_STATUS*>(data);
    status->ConditionCode = gCondition;
    status->Reserved = 0;
    // Reading the condition clears it: a second status request in a row gives TWCC_SUCCESS.
    gCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  // Everything below needs an open source, the probe included, so a test must read its counters
  // before it closes the source.
  if (!gOpen) return failWith(TWCC_SEQERROR);

  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
    auto* ui = static_cast<TW_USERINTERFACE*>(data);
    if (ui->ShowUI != 0) return TWRC_SUCCESS;
    // Without a dialog the page is ready at once: the host hears it inside this call.
    gXferReady = true;
    // gXferReady is already set here, so the host may ask for the image information from inside
    // the callback.
    return invokeCallback(MSG_XFERREADY);
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
    if (!gXferReady) return failWith(TWCC_SEQERROR);
    auto* info = static_cast<TW_IMAGEINFO*>(data);
    std::memset(info, 0, sizeof *info);
    info->ImageWidth = FAKE_IMAGE_WIDTH;
    info->ImageLength = FAKE_IMAGE_LENGTH;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_GET) {
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    TW_HANDLE h = KdNewHandleClear(sizeof(TW_ONEVALUE));
    if (h == nullptr) return failWith(TWCC_LOWMEMORY);
    auto* one = reinterpret_cast<TW_ONEVALUE*>(KdHLock(h));
    one->ItemType = TWTY_UINT16;
    one->Item = TWPT_RGB;
    KdHUnlock(h);
    cap->ConType = TWON_ONEVALUE;
    cap->hContainer = h;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_SET) {
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    // The container type is tested first, so the handle's size is asked for only when a one-value
    // container is claimed, and Item is read only if it fits.
    if (cap->ConType != TWON_ONEVALUE || KdGetHandleSize(cap->hContainer) < sizeof(TW_ONEVALUE))
      return failWith(TWCC_BADVALUE);
    gProbe.lastSetValue = reinterpret_cast<const TW_ONEVALUE*>(*cap->hContainer)->Item;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == FAKE_DAT_INVOKE && msg == MSG_SET)
    return invokeCallback(*static_cast<TW_UINT16*>(data));
  if (dg == DG_CONTROL && dat == FAKE_DAT_PROBE && msg == MSG_GET) {
    *static_cast<FakeProbe*>(data) = gProbe;
    return TWRC_SUCCESS;
  }
  return failWith(TWCC_BADPROTOCOL);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(pTW_IDENTITY origin,
                                                                      TW_UINT32 dg,
                                                                      TW_UINT16 dat,
                                                                      TW_UINT16 msg,
                                                                      TW_MEMREF data) {
  const TW_UINT16 rc = handle(origin, dg, dat, msg, data);
  // Noted after handle returns: operations the host makes from inside a callback are recorded
  // first and the outer one last. Probe requests are left out, so repeated reads show the same
  // operation.
  if (!(dg == DG_CONTROL && dat == FAKE_DAT_PROBE)) {
    gProbe.lastOrigin = origin != nullptr ? *origin : TW_IDENTITY{};
    gProbe.lastDG = dg;
    gProbe.lastDAT = dat;
    gProbe.lastMSG = msg;
  }
  return rc;
}

#else

// With FAKE_NO_ENTRY this is the module's one exported function, so a lookup of DS_Entry finds
// nothing.
extern "C" __attribute__((visibility("default"))) int FakeSourceWithoutEntry() { return 0; }

#endif
