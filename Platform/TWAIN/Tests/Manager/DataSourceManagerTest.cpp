/*
 * Drives DSM_Entry against fake source modules copied into a temporary folder, and checks the
 * return codes and the condition codes read afterwards. The fixture plays the host: its helpers
 * send triplets to the manager, with no destination, or to source_, and they track what is open so
 * that TearDown can close the source before the manager. appCallback acts as the host's callback;
 * it finds the current fixture through global pointers and leaves what it saw in gRecord. Most
 * tests open the manager, list or register, open a source and then talk to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FakeSource.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

namespace fs = std::filesystem;
using kd::twain::pstring;

namespace {

// What the application's callback saw.
struct CallbackRecord {
  int calls = 0;
  TW_UINT32 originId = 0;
  TW_UINT32 destId = 0;
  TW_UINT32 dg = 0;
  // The nonzero starting values here and below are sentinels. DAT_NULL, a null data pointer and
  // TWRC_SUCCESS are all zero, so a field the callback did not set cannot pass for an expected
  // result.
  TW_UINT16 dat = 0xFFFF;
  TW_UINT16 msg = 0;
  TW_MEMREF data = reinterpret_cast<TW_MEMREF>(1);
  TW_UINT16 nestedRc = 0xFFFF;
  TW_INT32 nestedWidth = 0;
};

CallbackRecord gRecord;
TW_UINT16 gCallbackResult = TWRC_SUCCESS;
// The callback signature has no user pointer, so the fixture publishes its identities here. They
// point into the fixture and are cleared in TearDown before it is destroyed.
TW_IDENTITY* gCallbackApp = nullptr;
TW_IDENTITY* gCallbackSource = nullptr;

TW_UINT16 appCallback(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                      TW_UINT16 msg, TW_MEMREF data) {
  // The arguments are recorded before any nested call, so the record is complete whatever that
  // call does.
  ++gRecord.calls;
  gRecord.originId = origin != nullptr ? origin->Id : 0;
  gRecord.destId = dest != nullptr ? dest->Id : 0;
  gRecord.dg = dg;
  gRecord.dat = dat;
  gRecord.msg = msg;
  gRecord.data = data;
  if (msg == MSG_XFERREADY && gCallbackApp != nullptr) {
    // A host asks for the page from inside the callback.
    TW_IMAGEINFO info{};
    gRecord.nestedRc =
        DSM_Entry(gCallbackApp, gCallbackSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    gRecord.nestedWidth = info.ImageWidth;
  }
  if (msg == MSG_CLOSEDSREQ && gCallbackApp != nullptr) {
    // A host that closes the source as soon as the user asks.
    gRecord.nestedRc =
        DSM_Entry(gCallbackApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, gCallbackSource);
  }
  return gCallbackResult;
}

class DataSourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates parallel runs and the counter separates tests within one process,
    // so no test sees another's bundles.
    static std::atomic<int> counter{0};
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp != nullptr ? tmp : "/tmp") /
              ("twain-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(folder_);
    KdDSMSetDataSourceFolder(folder_.c_str());

    app_ = TW_IDENTITY{};
    app_.Id = 1;
    app_.Version.MajorNum = 1;
    app_.ProtocolMajor = TWON_PROTOCOLMAJOR;
    app_.ProtocolMinor = TWON_PROTOCOLMINOR;
    app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    kd::twain::setPString(app_.Manufacturer, "Kesto Electronics");
    kd::twain::setPString(app_.ProductFamily, "Kesto");
    kd::twain::setPString(app_.ProductName, "Pellora");
    source_ = TW_IDENTITY{};

    gRecord = CallbackRecord{};
    gCallbackResult = TWRC_SUCCESS;
    // Must be set for each test, since every test gets a new fixture object with new identities.
    gCallbackApp = &app_;
    gCallbackSource = &source_;
  }

  void TearDown() override {
    // The source goes first, because the manager refuses MSG_CLOSEDSM while a source is open. The
    // flags also let a test that stopped at a failed ASSERT be cleaned up.
    if (sourceOpen_) DSM_Entry(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
    if (dsmOpen_) DSM_Entry(&app_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    gCallbackApp = nullptr;
    gCallbackSource = nullptr;
    // The folder setting outlives the fixture, so it is put back to the default for the next test.
    KdDSMSetDataSourceFolder(nullptr);
  }

  // Copies a fake module into "<bundle>.ds/<subfolder>/<bundle>.so".
  void addBundle(const std::string& bundle, const std::string& fake,
                 const std::string& subfolder = "") {
    // An empty subfolder leaves the module directly in the bundle folder.
    const fs::path dir = folder_ / (bundle + ".ds") / subfolder;
    fs::create_directories(dir);
    // copy_file throws if the target exists, so a test can add a given bundle name only once per
    // subfolder.
    fs::copy_file(fs::path(KD_FAKE_SOURCE_DIR) / (fake + ".so"), dir / (bundle + ".so"));
  }

  TW_UINT16 openDSM() {
    const TW_UINT16 rc = DSM_Entry(&app_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr);
    // A refused open also clears the flag. A test that opens twice must set it again by hand, or
    // TearDown will not close the first open.
    dsmOpen_ = rc == TWRC_SUCCESS;
    return rc;
  }

  // A null destination addresses the manager itself.
  TW_UINT16 toManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return DSM_Entry(&app_, nullptr, DG_CONTROL, dat, msg, data);
  }

  TW_UINT16 toSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return DSM_Entry(&app_, &source_, dg, dat, msg, data);
  }

  TW_UINT16 managerCondition() {
    // Filled with 0xFFFF because TWCC_SUCCESS is zero; a status call that wrote nothing would
    // otherwise look like a clean result.
    TW_STATUS status{0xFFFF, 0xFFFF};
    EXPECT_EQ(toManager(DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
  }

  TW_UINT16 openSource() {
    // The manager fills source_ with the identity it opened, so later toSource() calls carry the
    // right Id.
    const TW_UINT16 rc = toManager(DAT_IDENTITY, MSG_OPENDS, &source_);
    sourceOpen_ = rc == TWRC_SUCCESS;
    return rc;
  }

  TW_UINT16 closeSource() {
    const TW_UINT16 rc = toManager(DAT_IDENTITY, MSG_CLOSEDS, &source_);
    // Cleared only on success, so that TearDown tries again after a refused close.
    if (rc == TWRC_SUCCESS) sourceOpen_ = false;
    return rc;
  }

  // Asks the fake for its counters and for the last triplet it saw. This is itself a call to the
  // source, so it works only while the source is open; the fake leaves the probe out of its
  // record, as the tests still find the earlier message there.
  FakeProbe probe() {
    FakeProbe p{};
    EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_PROBE, MSG_GET, &p), TWRC_SUCCESS);
    return p;
  }

  fs::path folder_;
  TW_IDENTITY app_{};
  TW_IDENTITY source_{};
  bool dsmOpen_ = false;
  bool sourceOpen_ = false;
};

TEST_F(DataSourceManagerTest, OpenDsmGivesTheApplicationItsId) {
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  EXPECT_NE(app_.Id, 0u);
  EXPECT_EQ(openDSM(), TWRC_FAILURE);  // the same application again
  // The refused second open has just cleared the flag, though the first open still stands.
  dsmOpen_ = true;
  EXPECT_EQ(managerCondition(), TWCC_SEQERROR);

  EXPECT_EQ(toManager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
  dsmOpen_ = false;
  EXPECT_EQ(toManager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_SEQERROR);
}

TEST_F(DataSourceManagerTest, ListingNeedsAnOpenManager) {
  // A loadable source is present, so the failure can come only from the closed manager; an empty
  // folder would give TWCC_NODS instead.
  addBundle("A", "FakeSourceA");
  TW_IDENTITY listed{};
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_SEQERROR);
}

TEST_F(DataSourceManagerTest, ListsEverySourceThenEndOfList) {
  addBundle("A", "FakeSourceA");
  addBundle("B", "FakeSourceB", "Contents/Linux");  // a module deeper in its bundle
  // Neither folder may add an entry: the first lacks the .ds suffix and the second holds no
  // module. The list must therefore end after A and B.
  fs::create_directories(folder_ / "NotABundle");
  fs::create_directories(folder_ / "Empty.ds");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);

  TW_IDENTITY first{}, second{}, third{};
  ASSERT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &first), TWRC_SUCCESS);
  ASSERT_EQ(toManager(DAT_IDENTITY, MSG_GETNEXT, &second), TWRC_SUCCESS);
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETNEXT, &third), TWRC_ENDOFLIST);
  // Asking past the end repeats the answer and does not start the list over.
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETNEXT, &third), TWRC_ENDOFLIST);

  EXPECT_EQ(pstring(first.ProductName), "Fake Source A");
  EXPECT_EQ(pstring(second.ProductName), "Fake Source B");
  EXPECT_EQ(pstring(first.Manufacturer), "Fake Maker");
  EXPECT_EQ(first.ProtocolMinor, 9);
  // Every identity has an Id of its own, distinct from the application's.
  EXPECT_NE(first.Id, 0u);
  EXPECT_NE(first.Id, second.Id);
  EXPECT_NE(first.Id, app_.Id);
  EXPECT_NE(second.Id, app_.Id);

  // A second listing keeps the Ids and does not ask the loaded sources again.
  TW_IDENTITY again{};
  ASSERT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &again), TWRC_SUCCESS);
  EXPECT_EQ(again.Id, first.Id);
  // The reason names Empty.ds only; a folder without the suffix is no failed bundle and is not
  // reported.
  EXPECT_STREQ(KdDSMLastLoadError(), (folder_ / "Empty.ds").string().append(": no module binary").c_str());
}

TEST_F(DataSourceManagerTest, NoSourceIsReportedAsNoDataSource) {
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  TW_IDENTITY listed{};
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_NODS);

  // A host that found nothing asks its (empty) source identity for the status.
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_FAILURE);
  TW_STATUS status{0xFFFF, 0xFFFF};
  // source_ is still blank with Id 0, yet the status request must be answered, and with the
  // condition of the failed listing.
  EXPECT_EQ(toSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_NODS);

  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_NODS);
}

TEST_F(DataSourceManagerTest, ModulesThatCannotLoadAreSkippedWithTheirReason) {
  fs::create_directories(folder_ / "Broken.ds");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the manager looks at it.
  std::ofstream(folder_ / "Broken.ds" / "Broken.so") << "this is not a shared object";
  addBundle("NoEntry", "FakeSourceNoEntry");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);

  TW_IDENTITY listed{};
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_NODS);
  const std::string why = KdDSMLastLoadError();
  EXPECT_NE(why.find("NoEntry.so: no DS_Entry"), std::string::npos) << why;

  // Added while the manager is open: the next MSG_GETFIRST must look in the folder again, and the
  // two bad modules must not keep the good one from being listed.
  addBundle("Z", "FakeSourceA");
  ASSERT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_SUCCESS);
  EXPECT_EQ(pstring(listed.ProductName), "Fake Source A");
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETNEXT, &listed), TWRC_ENDOFLIST);
}

TEST_F(DataSourceManagerTest, ModuleWritableByOthersIsRefused) {
  addBundle("A", "FakeSourceA");
  // Only the module's own mode changes; the same bundle lists normally in other tests, so the
  // permission bit alone causes the refusal.
  fs::permissions(folder_ / "A.ds" / "A.so", fs::perms::others_write, fs::perm_options::add);
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  TW_IDENTITY listed{};
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_FAILURE);
  EXPECT_NE(std::string(KdDSMLastLoadError()).find("writable by others"), std::string::npos);
}

TEST_F(DataSourceManagerTest, OpenAndCloseAreForwardedWithTheApplicationAsOrigin) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  // Listing straight into source_ gives it a real Id, so the refusal below is about the source not
  // being open, not about an unknown identity.
  ASSERT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &source_), TWRC_SUCCESS);
  const TW_UINT32 sourceId = source_.Id;

  // Before OPENDS the source is not reachable.
  FakeProbe p{};
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_PROBE, MSG_GET, &p), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_BADDEST);

  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  EXPECT_EQ(source_.Id, sourceId);
  EXPECT_EQ(pstring(source_.ProductName), "Fake Source A");

  p = probe();
  EXPECT_EQ(p.opens, 1);
  EXPECT_EQ(p.lastMSG, MSG_OPENDS);
  EXPECT_EQ(p.lastOrigin.Id, app_.Id);
  EXPECT_EQ(pstring(p.lastOrigin.ProductName), "Pellora");
  EXPECT_EQ(pstring(p.lastOrigin.Manufacturer), "Kesto Electronics");

  // Any triplet goes through unchanged.
  TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(toSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap), TWRC_SUCCESS);
  // The source allocated this container for the reply, and freeing it is the host's job.
  KdDisposeHandle(cap.hContainer);
  p = probe();
  EXPECT_EQ(p.lastDG, DG_CONTROL);
  EXPECT_EQ(p.lastDAT, DAT_CAPABILITY);
  EXPECT_EQ(p.lastMSG, MSG_GET);
  EXPECT_EQ(p.lastOrigin.Id, app_.Id);

  // The manager stays open while a source is.
  EXPECT_EQ(toManager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_SEQERROR);

  ASSERT_EQ(closeSource(), TWRC_SUCCESS);
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_PROBE, MSG_GET, &p), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_BADDEST);

  // Reopened, the source counts its second open and its one close.
  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  p = probe();
  EXPECT_EQ(p.opens, 2);
  EXPECT_EQ(p.closes, 1);
  // One identity request covers the listing and both opens, so the manager must reuse the identity
  // it obtained first. The open and close counts also show that the fake's state survives a close.
  EXPECT_EQ(p.identityRequests, 1);
}

TEST_F(DataSourceManagerTest, OpenDsFindsTheSourceByNameOrTakesTheFirst) {
  addBundle("A", "FakeSourceA");
  addBundle("B", "FakeSourceB");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);

  // No listing comes before this open, so the product name alone must lead to the source.
  kd::twain::setPString(source_.ProductName, "Fake Source B");
  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  EXPECT_EQ(pstring(source_.ProductName), "Fake Source B");
  EXPECT_NE(source_.Id, 0u);
  ASSERT_EQ(closeSource(), TWRC_SUCCESS);

  // A blank identity asks for the first source. The reset is needed because the open above filled
  // in B's name and Id.
  source_ = TW_IDENTITY{};
  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  EXPECT_EQ(pstring(source_.ProductName), "Fake Source A");
  ASSERT_EQ(closeSource(), TWRC_SUCCESS);

  source_ = TW_IDENTITY{};
  // A name that matches nothing must fail and not fall back to the first source.
  kd::twain::setPString(source_.ProductName, "Nobody");
  EXPECT_EQ(openSource(), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_NODS);
}

TEST_F(DataSourceManagerTest, RefusedOpenLeavesTheSourcesConditionForTheHost) {
  addBundle("Busy", "FakeSourceBusy");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  ASSERT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, &source_), TWRC_SUCCESS);
  // The source itself refuses, so its reason, TWCC_MAXCONNECTIONS, has to survive although no
  // source is open afterwards.
  EXPECT_EQ(openSource(), TWRC_FAILURE);

  // The host may ask the source it tried to open...
  TW_STATUS status{0xFFFF, 0xFFFF};
  EXPECT_EQ(toSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_MAXCONNECTIONS);
  // Reset to the sentinel so that the second answer is known to be written. Reading the condition
  // clears it, hence TWCC_SUCCESS this time.
  status = {0xFFFF, 0xFFFF};
  EXPECT_EQ(toSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_SUCCESS);  // once

  // ...or the manager.
  EXPECT_EQ(openSource(), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_MAXCONNECTIONS);

  // Closing the refused source is accepted; the manager can then be closed.
  EXPECT_EQ(closeSource(), TWRC_SUCCESS);
}

TEST_F(DataSourceManagerTest, SecondOpenReachesTheSourceWhichKeepsItsCondition) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  TW_IDENTITY again = source_;
  // Uses a copy and toManager() in place of openSource(), whose failure path would clear
  // sourceOpen_ and leave the source open after the test.
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_OPENDS, &again), TWRC_FAILURE);
  TW_STATUS status{0xFFFF, 0xFFFF};
  EXPECT_EQ(toSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
  // The refused open is not counted, so the first one is still the only one in effect.
  EXPECT_EQ(probe().opens, 1);
}

TEST_F(DataSourceManagerTest, CallbackRunsInsideTheSourcesCallAndMayReenter) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  TW_CALLBACK callback{};
  callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&appCallback);
  // Registered with no destination and before any source is open; the callback must still serve
  // the source opened next.
  ASSERT_EQ(toManager(DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
  ASSERT_EQ(openSource(), TWRC_SUCCESS);

  // A value other than success, so that the result of MSG_ENABLEDS shows whether the callback's
  // answer came back through manager and source.
  gCallbackResult = TWRC_CHECKSTATUS;
  TW_USERINTERFACE ui{0, 0, nullptr};
  // Enabling without a dialog: the source calls back before it returns, and its answer is
  // the callback's.
  EXPECT_EQ(toSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_CHECKSTATUS);
  EXPECT_EQ(gRecord.calls, 1);
  // The direction is reversed in a callback: the source is the origin and the application the
  // destination.
  EXPECT_EQ(gRecord.originId, source_.Id);
  EXPECT_EQ(gRecord.destId, app_.Id);
  EXPECT_EQ(gRecord.dg, DG_CONTROL);
  EXPECT_EQ(gRecord.dat, DAT_NULL);
  EXPECT_EQ(gRecord.msg, MSG_XFERREADY);
  EXPECT_EQ(gRecord.data, nullptr);
  // The nested image query went through while MSG_ENABLEDS was still running. The width shows that
  // it reached the source and was not merely accepted.
  EXPECT_EQ(gRecord.nestedRc, TWRC_SUCCESS);
  EXPECT_EQ(gRecord.nestedWidth, FAKE_IMAGE_WIDTH);

  // Any message the source raises reaches the application the same way.
  gCallbackResult = TWRC_SUCCESS;
  TW_UINT16 message = MSG_DEVICEEVENT;
  // FAKE_DAT_INVOKE makes the fake raise the given message, here one for which appCallback makes
  // no nested call.
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_INVOKE, MSG_SET, &message), TWRC_SUCCESS);
  EXPECT_EQ(gRecord.calls, 2);
  EXPECT_EQ(gRecord.msg, MSG_DEVICEEVENT);
}

TEST_F(DataSourceManagerTest, HostMayCloseTheSourceFromInsideItsCallback) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  TW_CALLBACK callback{};
  callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&appCallback);
  ASSERT_EQ(toManager(DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
  ASSERT_EQ(openSource(), TWRC_SUCCESS);

  TW_UINT16 message = MSG_CLOSEDSREQ;
  // The source is closed while its own call is still on the stack, so the manager must not depend
  // on the open source once that call returns.
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_INVOKE, MSG_SET, &message), TWRC_SUCCESS);
  EXPECT_EQ(gRecord.calls, 1);
  EXPECT_EQ(gRecord.nestedRc, TWRC_SUCCESS);
  // The close went through appCallback and not closeSource(), so the flag is cleared by hand;
  // otherwise TearDown would close the source a second time.
  sourceOpen_ = false;

  // Closed: nothing more reaches it, and the manager may close.
  FakeProbe p{};
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_PROBE, MSG_GET, &p), TWRC_FAILURE);
  EXPECT_EQ(toManager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
  dsmOpen_ = false;
}

TEST_F(DataSourceManagerTest, CallbackWithoutRegistrationFails) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  TW_UINT16 message = MSG_CLOSEDSREQ;
  // With no callback registered, the failure has to travel back through the source to the host,
  // and the manager keeps the reason as a sequence error.
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_INVOKE, MSG_SET, &message), TWRC_FAILURE);
  EXPECT_EQ(gRecord.calls, 0);
  EXPECT_EQ(managerCondition(), TWCC_SEQERROR);
}

TEST_F(DataSourceManagerTest, RegistrationNamingTheSourceAlsoCounts) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  ASSERT_EQ(openSource(), TWRC_SUCCESS);
  TW_CALLBACK callback{};
  callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&appCallback);
  // Here the source is the destination and is already open, unlike the registrations above, which
  // go to the manager beforehand.
  ASSERT_EQ(toSource(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
  TW_UINT16 message = MSG_CLOSEDSOK;
  EXPECT_EQ(toSource(DG_CONTROL, FAKE_DAT_INVOKE, MSG_SET, &message), TWRC_SUCCESS);
  EXPECT_EQ(gRecord.msg, MSG_CLOSEDSOK);
}

TEST_F(DataSourceManagerTest, ContainersTravelInHandlesBothWays) {
  addBundle("A", "FakeSourceA");
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  ASSERT_EQ(openSource(), TWRC_SUCCESS);

  // The source allocates, the host reads and frees.
  TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(toSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap), TWRC_SUCCESS);
  ASSERT_NE(cap.hContainer, nullptr);
  EXPECT_EQ(cap.ConType, TWON_ONEVALUE);
  // The size is exact, so the container holds one TW_ONEVALUE and nothing more.
  EXPECT_EQ(KdGetHandleSize(cap.hContainer), sizeof(TW_ONEVALUE));
  const auto* one = reinterpret_cast<const TW_ONEVALUE*>(*cap.hContainer);
  EXPECT_EQ(one->ItemType, TWTY_UINT16);
  EXPECT_EQ(one->Item, TWPT_RGB);
  EXPECT_EQ(KdDisposeHandle(cap.hContainer), kdNoErr);

  // The host allocates, the source reads, the host frees.
  TW_CAPABILITY set{ICAP_XFERMECH, TWON_ONEVALUE, KdNewHandleClear(sizeof(TW_ONEVALUE))};
  ASSERT_NE(set.hContainer, nullptr);
  auto* value = reinterpret_cast<TW_ONEVALUE*>(*set.hContainer);
  value->ItemType = TWTY_UINT16;
  value->Item = TWSX_MEMORY;
  EXPECT_EQ(toSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set), TWRC_SUCCESS);
  EXPECT_EQ(probe().lastSetValue, TWSX_MEMORY);
  // MSG_SET does not pass ownership on: the handle must still be valid after the source has read
  // it.
  EXPECT_EQ(KdDisposeHandle(set.hContainer), kdNoErr);
}

TEST_F(DataSourceManagerTest, TripletsToTheManagerOutsideItsSetAreBadProtocol) {
  ASSERT_EQ(openDSM(), TWRC_SUCCESS);
  // An image request has no meaning without a source, so the manager rejects the triplet itself.
  EXPECT_EQ(DSM_Entry(&app_, nullptr, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_BADPROTOCOL);
  // This triplet is a known one, so the missing identity is reported as a bad value, not as bad
  // protocol.
  EXPECT_EQ(toManager(DAT_IDENTITY, MSG_GETFIRST, nullptr), TWRC_FAILURE);
  EXPECT_EQ(managerCondition(), TWCC_BADVALUE);
  // Without an origin there is no application to ask on behalf of, so only the return code is
  // checked.
  EXPECT_EQ(DSM_Entry(nullptr, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr),
            TWRC_FAILURE);
}

TEST(DataSourceManagerFolder, DefaultsToTheTwainFolderBesideTheLibrary) {
  KdDSMSetDataSourceFolder(nullptr);
  // fs::path copies the text, so the default can still be compared after the setting has changed.
  const fs::path folder = KdDSMDataSourceFolder();
  EXPECT_EQ(folder.filename(), "twain");
  EXPECT_TRUE(fs::exists(folder.parent_path() / "libKdTwainDsm.so")) << folder;
  // Both sides are made canonical, so symbolic links or ".." in either path do not cause a
  // mismatch.
  EXPECT_EQ(fs::weakly_canonical(folder), fs::weakly_canonical(fs::path(KD_STAGE_DIR) / "lib" / "twain"));

  KdDSMSetDataSourceFolder("/somewhere/else");
  EXPECT_STREQ(KdDSMDataSourceFolder(), "/somewhere/else");
  // An empty string restores the default just as null does, which also leaves no override behind
  // for later tests.
  KdDSMSetDataSourceFolder("");
  EXPECT_EQ(fs::path(KdDSMDataSourceFolder()), folder);
}

}  // namespace
