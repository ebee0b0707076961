// A job's scan settings as capabilities: the send order of the three blocks, the values of
// the fully automatic and simple modes, the side selector, and the read-back after the data
// source's settings dialog.
#include "DeviceCntlrTestEnv.h"

#include <cstring>

#include "Foundation/NotificationCenter.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace {

// The settings block in its sending order, written out independently of the controller.
const TW_UINT16 kBlock1[] = {
    0x8034, 0x0001, 0x1007, 0x8400, 0x8407, 0xA000, 0xA001, 0xA002, 0xA003, 0x8406, 0x8007, 0x0101, 0x8029, 0x8057,
    0x806B, 0x1109, 0x806C, 0x806F, 0x806E, 0x80CD, 0x80CE, 0x8405, 0x1118, 0x1119, 0x1013, 0x8001, 0x8037, 0x8076,
    0x8000, 0x8401, 0x800D, 0x8070, 0x1101, 0x8404, 0x1103, 0x8403, 0x8009, 0x8069, 0x800E, 0x803B, 0x8077, 0x8078,
    0x8008, 0x8032, 0x8068, 0x803F, 0x8040, 0x8003, 0x8004, 0x8018, 0x8410, 0x8411, 0x8412, 0x8413, 0x8414, 0x8415,
    0x8416, 0x8417, 0x8034, 0x8410, 0x8411, 0x8412, 0x8413, 0x8414, 0x8415, 0x8416, 0x8417, 0x1101, 0x1103, 0x8008,
    0x8032, 0x8034, 0x8418, 0x8419, 0x841A, 0x8402, 0x80CC, 0x80C8, 0x80C9, 0x80CA, 0x812C,
};
// The tests index the sent list by fixed positions, so a row lost or added in the table has to
// stop the build.
static_assert(std::size(kBlock1) == 81);

// A capability with the raw 32 bits of its value. Keeping bits rather than a typed value lets
// integers, booleans and fixed-point numbers share one list.
struct Sent {
    TW_UINT16 cap;
    TW_UINT32 word;
    bool operator==(const Sent&) const = default;
};

// Lets googletest print a readable difference when lists do not match. The value is shown as
// signed, so 0xFFFFFFFF reads as -1. The stream is set back to decimal before the value.
std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << std::hex << "{0x" << s.cap << ", " << std::dec << static_cast<TW_INT32>(s.word) << "}";
}

// The bits of a fixed-point value as one word, copied with memcpy because reading the struct
// through another type is undefined. On a little-endian machine the whole part is the low half:
// 150.5 becomes 0x80000096, with 0x96 for 150 and 0x8000 for the half.
TW_UINT32 fixWord(float value) {
    TW_FIX32 fix = kd::twain::floatToFix32(value);
    TW_UINT32 w;
    std::memcpy(&w, &fix, sizeof(w));
    return w;
}

// Stops at the end of the list, so a block that is too short shows up as unequal vectors and not
// as a read past the end.
std::vector<Sent> sent(const QList<FakeTriplet>& sets, int from, int count) {
    std::vector<Sent> out;
    for (int i = from; i < from + count && i < sets.size(); ++i) out.push_back({sets[i].cap, sets[i].word()});
    return out;
}

// The 19 values that follow the settings block in a fully automatic scan. They are compared as a
// list, so a change of order fails as much as a change of value.
const std::vector<Sent> kFullAuto = {
    {0x0101, 2}, {0x806C, 1}, {0x80CC, 1}, {0x8407, 0}, {0xA000, 0}, {0xA001, 0}, {0xA002, 0},
    {0xA003, 0}, {0x8400, 0}, {0x8000, 1}, {0x1118, fixWord(300)}, {0x1119, fixWord(300)},
    {0x80C8, 1}, {0x1013, 1}, {0x8001, 1}, {0x8037, 0}, {0x800D, 1}, {0x8069, 1}, {0x803B, 1},
};

class CapabilityMapping : public DeviceCntlrFixture {
protected:
    void SetUp() override {
        DeviceCntlrFixture::SetUp();
        // Keeps enabling the source from going on into a transfer; these tests look at the
        // settings alone.
        ds.xferReadyOnEnable = false;
    }
    QList<FakeTriplet> openAndCollect(const std::shared_ptr<PelScanSettingMdl>& model, bool panel) {
        // Drops the calls made before this open, so index 0 of the returned list is the first
        // capability this open sends.
        ds.calls.clear();
        EXPECT_TRUE(controller->openDS(model, panel));
        return ds.capabilitySets();
    }
};

}  // namespace

TEST_F(CapabilityMapping, FullAutoSendsBlockOneThenTheFixedValues) {
    auto model = std::make_shared<PelScanSettingMdl>();
    ASSERT_TRUE(model->isFullAutoMode());
    model->setIsUseDriverSetting(true);  // full auto wins whatever this says
    // A value other than 0, so that the forced 0 checked below can be told from an untouched
    // default.
    model->setCCAP_KDI_PRESCAN(5);
    const QList<FakeTriplet> sets = openAndCollect(model, false);
    // One CAP_INDICATORS, the 81 rows of the block and 19 fixed values. The indicator comes first,
    // which makes the index in the list equal to the row number in the block. The check has to
    // stop the test, as fixed positions are read after it.
    ASSERT_EQ(sets.size(), 1 + 81 + 19);
    EXPECT_EQ(sets[0].cap, CAP_INDICATORS);
    EXPECT_EQ(sets[0].word(), 0u);
    for (int i = 0; i < 81; ++i) EXPECT_EQ(sets[1 + i].cap, kBlock1[i]) << "row " << i + 1;
    // The side selector: front, back for the back-side group, front again.
    EXPECT_EQ(sets[1].int32(), 1);
    // Rows 59 and 72 are the second and third 0x8034. The twelve rows between them repeat
    // capabilities already sent for the front, and without the -1 they would overwrite those front
    // values.
    EXPECT_EQ(sets[59].int32(), -1);
    EXPECT_EQ(sets[72].int32(), 1);
    // The source must be left on the front side, or whatever is set next would land on the back.
    EXPECT_EQ(ds.window, 1);
    // The pre-scan is off for a fully automatic scan.
    EXPECT_EQ(sets[50].cap, CCAP_KDI_PRESCAN);
    EXPECT_EQ(sets[50].int32(), 0);
    EXPECT_EQ(sent(sets, 82, 19), kFullAuto);
    EXPECT_EQ(ds.count(DAT_USERINTERFACE, MSG_ENABLEDS), 1);
}

TEST_F(CapabilityMapping, ItemTypesAndValuesOfBlockOne) {
    auto model = simpleModel();
    model->setIsUseDriverSetting(true);
    model->setCAP_XFERCOUNT(-1);
    model->setICAP_XRESOLUTION(150.5f);
    model->setICAP_PIXELTYPE(1);
    model->setICAP_BRIGHTNESS_Back(-20.0f);
    // The top bit is set, which shows that the unsigned value arrives whole.
    model->setCCAP_KDIM_GAMMAMETHOD(0x80000001u);
    QByteArray curve = PelScanSettingMdl::identityCurve();
    // One byte differs from the identity curve, enough to tell the back side (99) from the front,
    // which keeps 10 at that place.
    curve[10] = 99;
    model->setCCAP_KDIM_REDCURVE_Back(curve);
    // The literal is in two parts because a, b and c are hexadecimal digits and would otherwise be
    // taken into the escape. The first byte is the length, 3, and the explicit 4 counts it along
    // with the letters.
    model->setCCAP_KDIM_FAVORITENAME(QByteArray("\x03" "abc", 4));
    const QList<FakeTriplet> sets = openAndCollect(model, false);
    ASSERT_EQ(sets.size(), 82);

    struct Row {
        int index;  // position in the sent list (1 = row 1)
        TW_UINT16 type;
        TW_UINT32 word;
    } const rows[] = {
        {2, TWTY_INT16, 0xFFFFFFFFu},  // sign-extended into the item
        {3, TWTY_BOOL, 1},
        {12, TWTY_UINT16, 1},
        {23, TWTY_FIX32, fixWord(150.5f)},
        {68, TWTY_FIX32, fixWord(-20.0f)},
        {74, TWTY_UINT32, 0x80000001u},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sets[r.index].itemType, r.type) << "row " << r.index;
        EXPECT_EQ(sets[r.index].word(), r.word) << "row " << r.index;
    }
    // Strings travel as their buffers: the halftone as a 32-character string, curves whole.
    EXPECT_EQ(sets[16].itemType, TWTY_STR32);
    // Five bytes are compared: the length 4 and the letters of None.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sets[16].item.data()), 5), QByteArray("\x04None", 5));
    EXPECT_EQ(sets[61].itemType, TWTY_STR255);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sets[61].item.data()), 256), curve);
    EXPECT_EQ(sets[76].itemType, TWTY_STR64);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sets[76].item.data()), 4), QByteArray("\x03" "abc", 4));
    // The back-side values landed on the data source's back side.
    EXPECT_EQ(ds.backCaps[CCAP_KDIM_REDCURVE][10], 99);
    EXPECT_EQ(ds.frontCaps[CCAP_KDIM_REDCURVE][10], 10);
}

TEST_F(CapabilityMapping, DriverSettingsAloneSendOnlyBlockOne) {
    auto model = simpleModel();
    model->setIsUseDriverSetting(true);
    // In simple mode this colour choice would switch the pre-scan off. With the driver's settings
    // in use it must not, and nothing may follow the block.
    model->setScnStColType(PelScanSettingMdl::ColAuto);
    model->setCCAP_KDI_PRESCAN(1);
    const QList<FakeTriplet> sets = openAndCollect(model, false);
    ASSERT_EQ(sets.size(), 82);
    EXPECT_EQ(sets[50].int32(), 1) << "the pre-scan keeps the model's value";
}

TEST_F(CapabilityMapping, SimpleModeBlock) {
    struct Case {
        const char* name;
        int col, paper, res, side;
        bool slope, charDir;
        std::vector<Sent> expected;
    };
    // The lists differ in length. 0x1109 and 0x8029 lead the black and white case alone, and
    // 0x8069 is sent only where charDir is set. Automatic resolution sends 300 with 0x80C8 at 1.
    // In the last case every code is unknown, which gives colour without detection, 200 dpi and
    // both sides.
    const std::vector<Case> cases = {
        {"black and white, A4, automatic resolution, one side",
         PelScanSettingMdl::ColBW, PelScanSettingMdl::PapA4, PelScanSettingMdl::ResAuto, PelScanSettingMdl::SideOne,
         true, true,
         {{0x1109, 0x6E6F4E04u},  // the first word of the string: 4 'N' 'o' 'n'
          {0x8029, 0}, {0x0101, 0}, {0x806C, 0}, {0x80CC, 1},
          {0x8407, 0}, {0xA000, 0}, {0xA001, 0}, {0xA002, 0}, {0xA003, 0}, {0x8400, 0}, {0x8000, 0},
          {0x1118, fixWord(300)}, {0x1119, fixWord(300)}, {0x80C8, 1},
          {0x1013, 0}, {0x8001, 0}, {0x8037, 0}, {0x800D, 1}, {0x8069, 1}, {0x803B, 1}}},
        {"colour or grey detection, automatic paper, 600 dpi, both sides skipping blanks",
         PelScanSettingMdl::ColAuto, PelScanSettingMdl::PapAuto, PelScanSettingMdl::Res600,
         PelScanSettingMdl::SideBothSkipBlank, false, false,
         {{0x0101, 2}, {0x806C, 1}, {0x80CC, 1},
          {0x8407, 0}, {0xA000, 0}, {0xA001, 0}, {0xA002, 0}, {0xA003, 0}, {0x8400, 0}, {0x8000, 1},
          {0x1118, fixWord(600)}, {0x1119, fixWord(600)}, {0x80C8, 0},
          {0x1013, 1}, {0x8001, 1}, {0x8037, 0}, {0x800D, 0}, {0x803B, 0}}},
        {"grey, letter, 150 dpi, both sides",
         PelScanSettingMdl::ColGray, PelScanSettingMdl::PapLetter, PelScanSettingMdl::Res150,
         PelScanSettingMdl::SideBoth, true, false,
         {{0x0101, 1}, {0x806C, 0}, {0x80CC, 1},
          {0x8407, 0}, {0xA000, 0}, {0xA001, 0}, {0xA002, 0}, {0xA003, 0}, {0x8400, 9}, {0x8000, 0},
          {0x1118, fixWord(150)}, {0x1119, fixWord(150)}, {0x80C8, 0},
          {0x1013, 1}, {0x8001, 0}, {0x8037, 0}, {0x800D, 1}, {0x803B, 0}}},
        {"codes outside the lists",
         7, 12, 9, 5, false, false,
         {{0x0101, 2}, {0x806C, 0}, {0x80CC, 1},
          {0x8407, 0}, {0xA000, 0}, {0xA001, 0}, {0xA002, 0}, {0xA003, 0}, {0x8400, 0}, {0x8000, 0},
          {0x1118, fixWord(200)}, {0x1119, fixWord(200)}, {0x80C8, 0},
          {0x1013, 1}, {0x8001, 0}, {0x8037, 0}, {0x800D, 0}, {0x803B, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = simpleModel();
        model->setScnStColType(c.col);
        model->setScnStPapSizeType(c.paper);
        model->setScnStResType(c.res);
        model->setScnStReaderSideType(c.side);
        model->setIsRevisionSlope(c.slope);
        model->setIsRecCharDir(c.charDir);
        // Set to 1 so that being switched off can be seen.
        model->setCCAP_KDI_PRESCAN(1);
        const QList<FakeTriplet> sets = openAndCollect(model, false);
        // The exact length also catches extra values after the expected ones, which comparing the
        // slice would miss.
        ASSERT_EQ(sets.size(), 82 + static_cast<int>(c.expected.size()));
        EXPECT_EQ(sent(sets, 82, static_cast<int>(c.expected.size())), c.expected);
        // Colour-or-grey detection in simple mode switches the pre-scan off.
        EXPECT_EQ(sets[50].int32(), c.col == PelScanSettingMdl::ColAuto ? 0 : 1);
        // Ends the enabled state, so the next round opens the source anew.
        controller->closeRequest();
    }
}

TEST_F(CapabilityMapping, PaperSizeIds) {
    // The index is the paper choice and the entry the id to be sent; choices 0 and 1 share id 0.
    const int32_t ids[] = {0, 0, 1, 3, 5, 6, 8, 9};
    for (int paper = 0; paper < 8; ++paper) {
        auto model = simpleModel();
        model->setScnStPapSizeType(paper);
        const QList<FakeTriplet> sets = openAndCollect(model, false);
        // Not among the ids, so a paper size that is not sent at all fails the comparison.
        int32_t sentId = -100;
        // Starts behind the indicator and the 81 rows, because row 4 of the block is a paper size
        // too and could hide a missing one here.
        for (int i = 82; i < sets.size(); ++i)
            if (sets[i].cap == CCAP_KDIM_PAPERSIZE) sentId = sets[i].int32();
        EXPECT_EQ(sentId, ids[paper]) << "paper choice " << paper;
        controller->closeRequest();
    }
}

TEST_F(CapabilityMapping, ContinuedBatchKeepsTheSourceSettings) {
    // With pages already in the list the batch goes on, so without the dialog the source keeps
    // what it has and receives the indicator setting alone.
    workflow.pageListCount = 2;
    QList<FakeTriplet> sets = openAndCollect(std::make_shared<PelScanSettingMdl>(), false);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].cap, CAP_INDICATORS);
    controller->closeRequest();

    // The settings dialog always starts from the job's values, full-auto ones included.
    sets = openAndCollect(std::make_shared<PelScanSettingMdl>(), true);
    ASSERT_EQ(sets.size(), 1 + 81 + 19);
    EXPECT_EQ(sets[50].int32(), 0) << "the model's pre-scan value (0 by default)";
}

TEST_F(CapabilityMapping, DialogKeepsThePrescanValue) {
    auto model = std::make_shared<PelScanSettingMdl>();
    // The same kind of model without the dialog sends 0, as the first test shows. With the dialog
    // the user has to see the stored 3.
    model->setCCAP_KDI_PRESCAN(3);
    const QList<FakeTriplet> sets = openAndCollect(model, true);
    EXPECT_EQ(sets[50].int32(), 3);
}

TEST_F(CapabilityMapping, RefusedValueStopsNothingButFailsTheOpen) {
    ds.refuseSet = {ICAP_CONTRAST, CCAP_KDI_EPUBFILTER};
    // The model and the panel flag are set by hand because setCCAPsValues is called here without
    // openDS.
    controller->setCurScanSettingMdl(std::make_shared<PelScanSettingMdl>());
    controller->setIsOpenScnPanel(false);
    TW_INT16 result = 0;
    EXPECT_FALSE(controller->setCCAPsValues(&result));
    // The word was 0 on entry, so it takes the failure code.
    EXPECT_EQ(result, TWRC_FAILURE);
    // Both refusals fall inside the run, yet the full 101 values go out.
    EXPECT_EQ(ds.capabilitySets().size(), 1 + 81 + 19);
    EXPECT_EQ(ds.window, 1) << "the side selector ends at the front";

    // A word that already holds a code keeps it.
    result = 42;
    EXPECT_FALSE(controller->setCCAPsValues(&result));
    EXPECT_EQ(result, 42);

    ds.calls.clear();
    EXPECT_FALSE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
    // The alert is looked at after the work queued for the main thread has run.
    drain();
    EXPECT_EQ(alerts.messages, QStringList{"Err_DriverSetFault"});
    // A source that did not take its settings must not be enabled; it is closed instead.
    EXPECT_EQ(ds.count(DAT_USERINTERFACE, MSG_ENABLEDS), 0);
    EXPECT_EQ(ds.sequence().back(), "CLOSEDS");
}

TEST_F(CapabilityMapping, ReadBackAfterTheDialog) {
    auto model = std::make_shared<PelScanSettingMdl>();
    ASSERT_TRUE(controller->openDS(model, true));
    // The user edits values in the dialog: the front brightness, a back curve, the paper.
    const TW_FIX32 bright = kd::twain::floatToFix32(12.5f);
    // Changes the fake's stored values directly, as the dialog would, without a call by the
    // controller. The trailing true in some of these calls picks the back side.
    ds.setCap(ICAP_BRIGHTNESS, TWTY_FIX32, &bright, sizeof(bright));
    const TW_FIX32 backContrast = kd::twain::floatToFix32(-7.0f);
    ds.setCap(ICAP_CONTRAST, TWTY_FIX32, &backContrast, sizeof(backContrast), true);
    QByteArray backCurve(256, '\x01');
    ds.setCap(CCAP_KDIM_GRAYCURVE, TWTY_STR255, backCurve.constData(), 256, true);
    ds.setCapWord(CCAP_KDIM_PAPERSIZE, TWTY_INT32, 5);
    // The item holds -3 as 16 bits with the upper half zero. It must be read by its type: taken as
    // a whole word it would be 65533.
    ds.setCapWord(CAP_XFERCOUNT, TWTY_INT16, 0x0000FFFDu);
    // Front and back contrast differ (4 and -7), so reading one side twice would be noticed.
    const TW_FIX32 frontContrast = kd::twain::floatToFix32(4.0f);
    ds.setCap(ICAP_CONTRAST, TWTY_FIX32, &frontContrast, sizeof(frontContrast));

    int notified = 0;
    // The callback writes through a reference to notified, which therefore has to outlive the
    // registration; the order of the declarations sees to that.
    kd::ObserverRegistration registration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(this, Driver_MSG_CLOSEDSOK_Notification,
                                                            [&](kd::Notification&) { ++notified; }));
    ds.calls.clear();
    ds.raise(MSG_CLOSEDSOK);
    drain();

    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(alerts.messages.isEmpty());
    EXPECT_EQ(controller->curScanSettingMdl(), model) << "the job's own model object is updated";
    EXPECT_FLOAT_EQ(model->icap_BRIGHTNESS(), 12.5f);
    EXPECT_FLOAT_EQ(model->icap_CONTRAST(), 4.0f);
    // The tolerance of 1/65536 is one step of the 16-bit fraction.
    EXPECT_NEAR(model->icap_CONTRAST_Back(), -7.0f, 1.0 / 65536);
    // A curve that was not read falls back to an empty array, which fails the comparison without
    // throwing.
    EXPECT_EQ(model->ccap_KDIM_GRAYCURVE_Back().value_or(QByteArray()), backCurve);
    EXPECT_EQ(model->ccap_KDIM_PAPERSIZE(), 5);
    EXPECT_EQ(model->cap_XFERCOUNT(), -3);

    // The reading order: DISABLEDS, the front selector, then the values with the custom
    // area after the unit and the paper after the third blank-skip threshold; CLOSEDS last.
    QList<TW_UINT16> order;
    for (const FakeTriplet& c : ds.calls)
        if (c.dat == DAT_CAPABILITY) order.append(c.cap);
    // 78 reads and three more calls, which matches the block: 81 rows, three of them the side
    // selector 0x8034.
    ASSERT_EQ(order.size(), 81);
    EXPECT_EQ(order.mid(0, 11), (QList<TW_UINT16>{0x8034, 0x0001, 0x1007, 0xA000, 0xA001, 0xA002, 0xA003, 0x8406,
                                                  0x8407, 0x8007, 0x0101}));
    const int slice3 = order.indexOf(CCAP_KDI_BLANKSKIPSLICE3);
    EXPECT_EQ(order.mid(slice3, 3), (QList<TW_UINT16>{0x8076, 0x8400, 0x8000}));
    EXPECT_EQ(ds.sequence().front(), "DISABLEDS");
    EXPECT_EQ(ds.sequence().back(), "CLOSEDS");
    EXPECT_EQ(ds.window, 1);
    EXPECT_EQ(ds.count(DAT_CAPABILITY, MSG_GETCURRENT), 78);
}

TEST_F(CapabilityMapping, ReadBackThatFailsHalfWayKeepsTheJobSettings) {
    auto model = std::make_shared<PelScanSettingMdl>();
    model->setCCAP_KDI_EDGEEMPHASIS(4);
    model->setICAP_XRESOLUTION(300.0f);
    ASSERT_TRUE(controller->openDS(model, true));
    // A full copy of the settings, so a change to a single value shows later.
    const QVariantMap before = model->scanMdlToDict();
    // The source lost most of its values and refuses one in the middle.
    ds.frontCaps.clear();
    // With the stored values gone, reading straight into the model would spoil it even for
    // capabilities that are not refused.
    ds.backCaps.clear();
    ds.refuseGet = {CCAP_KDI_DESKEW};

    int notified = 0;
    kd::ObserverRegistration registration(
        kd::NotificationCenter::defaultCenter(),
        kd::NotificationCenter::defaultCenter().addObserver(this, Driver_MSG_CLOSEDSOK_Notification,
                                                            [&](kd::Notification&) { ++notified; }));
    ds.calls.clear();
    // A leftover code must not survive: reading clears the word first, whereas setCCAPsValues
    // keeps a code it is given, such as the 42 above.
    TW_INT16 result = 77;
    EXPECT_FALSE(controller->getCCAPsValues(&result));
    EXPECT_EQ(result, TWRC_FAILURE) << "cleared first, then the first failure";
    EXPECT_EQ(ds.count(DAT_CAPABILITY, MSG_GETCURRENT), 78) << "later values are still read";
    EXPECT_EQ(ds.window, 1);
    // Holds only if the values reach the model after the whole read has succeeded, and not one by
    // one.
    EXPECT_EQ(model->scanMdlToDict(), before) << "no zeros in the job's settings";

    ds.raise(MSG_CLOSEDSOK);
    drain();
    // The same failure through the dialog's OK message: no notification, an alert in its place,
    // and the source is closed all the same.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(alerts.messages, QStringList{"Err_NotGetSetting"});
    EXPECT_EQ(model->ccap_KDI_EDGEEMPHASIS(), 4);
    EXPECT_EQ(ds.sequence().back(), "CLOSEDS");
}
