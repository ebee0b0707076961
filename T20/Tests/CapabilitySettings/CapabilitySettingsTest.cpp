// Saved settings: the flattened capability record byte for byte, saving at close and
// restoring at open through the preferences file, and the favourite check.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <bit>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include "../CapabilityObjects/CapTestSupport.h"
#include "CCapRecord.h"
#include "CDataSourcePreferences.h"
#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "CapabilityTables.h"
#include "Foundation/PropertyList.h"

using namespace captest;

namespace {

// The record of a freshly set-up pool, written out field by field from the tables'
// initial values (little-endian integers, big-endian floats, whole items).
std::vector<uint8_t> FreshRecord() {
    // The vector starts zero-filled, so fields whose initial value is zero have no line here. The
    // size is the full record: the last item starts at 2466 and takes 66 bytes, which ends at
    // 2532.
    std::vector<uint8_t> r(2532, 0);
    // Writes the low byte first, so le(104, 200, 2) stores C8 00. Size is the width of the field
    // in the record, which differs between the 16-bit and 32-bit fields.
    auto le = [&](size_t at, uint32_t v, int size) {
        for (int i = 0; i < size; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    le(0, 0xFFFF, 2);  // transfer count -1
    le(20, 2, 4);      // unit
    // The item is copied with its padding, so it covers bytes 34 to 67 and stale bytes after the
    // text would show up as a difference.
    const std::vector<uint8_t> none = PString("None", 34);
    std::copy(none.begin(), none.end(), r.begin() + 34);
    le(76, 2, 4);    // page-type threshold
    le(80, 2, 4);    // page-type amount
    le(88, 1, 4);    // page-type mode
    le(92, 2, 4);    // grey threshold
    le(96, 2, 4);    // grey amount
    le(100, 1, 4);   // e-book filter
    le(104, 200, 2); // resolution
    le(120, 10, 4);  // blank-page threshold
    le(124, 9, 4);   // paper: US Letter
    le(204, 1, 4);   // moire reduction
    le(208, 1, 2);   // shadow removal
    le(236, 128, 4); // text-enhance brightness
    le(240, 128, 4); // text-enhance contrast
    le(244, 3, 4);   // edge emphasis
    le(248, 1, 4);   // orientation
    le(264, 4, 4);   // bleed-through threshold
    // Eight identity curves of 256 bytes each, entry i holding i. Curve 0 starts at 312, curve 1
    // at 568, and the last one ends at 2359, directly before the gammas.
    for (size_t curve = 0; curve < 8; ++curve)
        for (int i = 0; i < 256; ++i) r[312 + 256 * curve + i] = static_cast<uint8_t>(i);
    for (size_t gamma = 0; gamma < 8; ++gamma) {
        // The bytes 3F 80 00 00 are 1.0f with the high byte first. The eight values fill 2360 to
        // 2391.
        const uint8_t one[4] = {0x3F, 0x80, 0x00, 0x00};
        std::copy(one, one + 4, r.begin() + 2360 + 4 * gamma);
    }
    return r;
}

// Gives each test a freshly set-up pool with no preferences file behind it. Tests build records by
// changing the pool and flattening it, then feed them back directly, through the file or as a
// favourite.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // The removal has to come before Open, because Open reads the file and would otherwise
        // take in what an earlier test left there.
        QFile::remove(CDataSourcePreferences::FilePath());
        ASSERT_TRUE(Open(caps));
        pool = caps.Pool();
    }

    // Preferences are read at the moment of this call, so a test must write its file before
    // opening if setup is to see it. Applying a saved record is a separate step,
    // LoadCustomCapabilities, made after Open.
    bool Open(CZQCapabilities& c) {
        c.SetStateFunction([] { return 1; });
        CZQCapabilities::SSetupInputs inputs;
        inputs.preferences = CDataSourcePreferences::Read();
        return c.SetupCapabilities(inputs);
    }

    std::vector<uint8_t> Flatten(CCapPool* p) {
        // Starting at 0 makes the check below fail if FlatteningCaps leaves the version untouched.
        // EXPECT is used because the fatal ASSERT macros need a function that returns void.
        int32_t version = 0;
        const QByteArray data = FlatteningCaps(p, &version);
        EXPECT_EQ(version, 1);
        return std::vector<uint8_t>(data.begin(), data.end());
    }

    void SetFavouriteName(const std::u16string& name) {
        // The item is kept in a named vector so that its bytes live until the setter has returned.
        const std::vector<uint8_t> item = NameItem(name);
        SetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, item.data(), item.size());
    }

    // Returns the first byte of the item, its length in characters. The tests read three kinds of
    // result from it: 0 for a cleared name, 255 for the snapshot marker, and otherwise the length
    // of the favourite's name.
    uint8_t FavouriteNameLength() {
        uint8_t item[66] = {};
        GetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, item, sizeof item);
        return item[0];
    }

    void WriteFavourites(const QVariantList& favourites) {
        // Reads the present file first and replaces one key in it, so other keys stay. With no
        // readable file it starts from an empty map.
        QVariantMap preferences = CDataSourcePreferences::Read().value_or(QVariantMap());
        preferences.insert("FavoriteSettings", favourites);
        ASSERT_TRUE(CDataSourcePreferences::Write(preferences));
    }

    // The default version 1 is the one Flatten expects, so callers pass a version only to make a
    // favourite that does not match. QByteArray copies the bytes, so the record may go away
    // afterwards.
    static QVariantMap Favourite(const QString& name, const std::vector<uint8_t>& record, int version = 1) {
        return {{"Name", name},
                {"DataVersion", version},
                {"Data", QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size()))}};
    }

    // Changes every field of the record away from its default.
    void ChangeEverything(CCapPool* p) {
        SetCapSIntValue(p, CAP_XFERCOUNT, 7);
        SetCapSIntValue(p, CCAP_KDIM_SCANAREA_X, -12);
        SetCapSIntValue(p, CCAP_KDIM_SCANAREA_Y, 34);
        SetCapSIntValue(p, CCAP_KDIM_SCANAREA_WIDTH, 5000);
        SetCapSIntValue(p, CCAP_KDIM_SCANAREA_HEIGHT, 6000);
        SetCapUIntValue(p, ICAP_PIXELTYPE, TWPT_RGB);
        SetCapStrValueBounded(p, ICAP_HALFTONES, PString("Error Diffusion", 34).data(), 34);
        // The two axes differ on purpose: the record carries one resolution, and restoring 600 by
        // 150 must therefore give 600 by 600.
        SetCapUIntValue(p, ICAP_XRESOLUTION, 600);
        SetCapUIntValue(p, ICAP_YRESOLUTION, 150);
        SetCapSIntValue(p, CCAP_KDIM_PAPERSIZE, -2);
        // The accented letter lies outside ASCII, so the name exercises the 16-bit characters of
        // the item.
        const std::vector<uint8_t> paper = NameItem(u"Receipt \u00e9");
        SetCapStrValueBounded(p, CCAP_KDIM_CUSTOMPAGESIZENAME, paper.data(), paper.size());
        SetCapFloatValue(p, ICAP_BRIGHTNESS, -123.5f);
        SetCapFloatValue(p, kdBackSideCap(ICAP_BRIGHTNESS), 250.25f);
        SetCapFloatValue(p, ICAP_CONTRAST, 333.33334f);
        SetCapFloatValue(p, kdBackSideCap(ICAP_CONTRAST), -1000.0f);
        SetCapFloatValue(p, CCAP_KDIM_GRAYGAMMA, 2.2f);
        SetCapFloatValue(p, kdBackSideCap(CCAP_KDIM_BLUEGAMMA), 0.45f);
        std::vector<uint8_t> curve(256);
        // A falling ramp differs from the identity curve in every entry, since 255 - i equals i
        // only at 127.5.
        for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(255 - i);
        // One front curve and one back curve are changed, in different colours, so mixing up sides
        // or channels would move the bytes to another offset.
        SetCapStrValueBounded(p, CCAP_KDIM_REDCURVE, curve.data(), curve.size());
        SetCapStrValueBounded(p, kdBackSideCap(CCAP_KDIM_GREENCURVE), curve.data(), curve.size());
        SetCapUIntValue(p, CCAP_KDIM_GAMMAMETHOD, 0xA5u);
        // Values the settings window stores, each away from its default.
        const struct {
            uint16_t capId;
            int32_t value;
        } ints[] = {
            {CCAP_KDIM_UNIT, 0}, {CCAP_KDIM_CUSTOM_SCANAREA, 1}, {CCAP_KDI_MARGINLENGTH, 5},
            {CCAP_KDI_TEXTENHANCE, 1}, {CCAP_KDI_DETECTPAGETYPE, 1}, {CCAP_KDI_DETECTPAGETYPE_THRESHOLD, 4},
            {CCAP_KDI_DETECTPAGETYPE_AMOUNT, 3}, {CCAP_KDIM_DETECTPAGETYPE_BWMODE, 2},
            {CCAP_KDI_DETECTPAGETYPE_MODE, 2}, {CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, 5},
            {CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT, 6}, {CCAP_KDI_EPUBFILTER, 3}, {CCAP_KDI_BLANKSKIP, 1},
            {CCAP_KDI_FOLDLARGESIZE, 1}, {CCAP_KDI_BLANKSKIPSLICE3, 20}, {CCAP_KDI_DETECTPAGESIZE, 1},
            {CCAP_KDI_DESKEW, 1}, {CCAP_KDI_REDUCE_MOIRE, 3}, {CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 140},
            {CCAP_KDI_TEXTENHANCE_CONTRAST, 90}, {CCAP_KDI_EDGEEMPHASIS, 5}, {CCAP_KDI_DATAORIENTATION, 4},
            {CCAP_KDI_REVERSESCANTYPE, 1}, {CCAP_KDI_RECOGNIZE_DIRECTION, 1}, {CCAP_KDI_BLEEDTHROUGH, 1},
            {CCAP_KDI_BLEEDTHROUGH_THRESHOLD, 7}, {CCAP_KDI_DROPOUT, 1}, {CCAP_KDI_COLORENHANCE, 2},
            {kdBackSideCap(CCAP_KDI_DROPOUT), 3}, {kdBackSideCap(CCAP_KDI_COLORENHANCE), 1},
            {CCAP_KDI_FEEDER_JAMLESS, 1}, {CCAP_KDI_DETECTDBLFEED_LENGTH, 1}, {CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 1},
            {CCAP_KDI_MANUALFEED, 3}, {CCAP_KDI_AUTOSTARTDELAY, 5}, {CCAP_KDI_PRESCAN, 1}, {CCAP_KDIM_GAMMAMODE, 2}};
        for (const auto& row : ints) SetCapSIntValue(p, row.capId, row.value);
        const uint16_t bools[] = {CCAP_KDI_AUTORESOLUTION, CAP_DUPLEXENABLED, CCAP_KDI_REMOVESHADOW,
                                  CCAP_KDI_COLORSATURATION, CCAP_KDIM_BACKBRIGHTNESSENABLED,
                                  CCAP_KDIM_BACKCONTRASTENABLED, CCAP_KDI_ROTATEFEEDINGDIRECTION};
        // Flips the current value instead of writing 1, because some of these are on by default,
        // such as shadow removal. A second call on the same pool would therefore turn them back.
        for (uint16_t capId : bools) SetCapUIntValue(p, capId, GetCapUIntValue(p, capId) ? 0 : 1);
        const std::vector<uint8_t> gamma = NameItem(u"Soft");
        SetCapStrValueBounded(p, CCAP_KDIM_CUSTOMGAMMANAME, gamma.data(), gamma.size());
        const std::vector<uint8_t> favourite = NameItem(u"Office");
        SetCapStrValueBounded(p, CCAP_KDIM_FAVORITENAME, favourite.data(), favourite.size());
    }

    CZQCapabilities caps;
    // Obtained from caps, not owned here. The save test stops using it once it has called
    // DestroyCapabilities.
    CCapPool* pool = nullptr;
};

}  // namespace

// ----- the record ----------------------------------------------------------------------------

TEST_F(Settings, FreshPoolFlattensToTheGoldenRecord) {
    const std::vector<uint8_t> record = Flatten(pool);
    // The size is asserted before the loop, which indexes both vectors. Comparing byte by byte
    // stops at the first difference and names its offset, which leads straight to the field in
    // FreshRecord.
    ASSERT_EQ(record.size(), 2532u);
    const std::vector<uint8_t> expected = FreshRecord();
    for (size_t i = 0; i < record.size(); ++i) ASSERT_EQ(record[i], expected[i]) << "offset " << i;
}

TEST_F(Settings, FloatsAreBigEndianAndIntegersLittleEndian) {
    // -1000.0f has the bit pattern C47A0000, and 0.5f has 3F000000. Stored high byte first they
    // give C4 7A 00 00 at 212 and 3F 00 00 00 at 228.
    SetCapFloatValue(pool, ICAP_BRIGHTNESS, -1000.0f);
    SetCapFloatValue(pool, kdBackSideCap(ICAP_CONTRAST), 0.5f);
    SetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE, -2);
    // Four different bytes make the order visible: 0x01020304 must appear as 4, 3, 2, 1. The paper
    // size -2 does the same for a negative number, as FE FF FF FF.
    SetCapSIntValue(pool, CCAP_KDIM_SCANAREA_WIDTH, 0x01020304);
    const std::vector<uint8_t> record = Flatten(pool);
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 212, record.begin() + 216), (std::vector<uint8_t>{0xC4, 0x7A, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 228, record.begin() + 232), (std::vector<uint8_t>{0x3F, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 124, record.begin() + 128),
              (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 12, record.begin() + 16), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST_F(Settings, RecordRoundTripsExceptRotationAndTheYResolution) {
    ChangeEverything(pool);
    const std::vector<uint8_t> record = Flatten(pool);
    EXPECT_NE(record, FreshRecord());

    CZQCapabilities other;
    // No preferences file exists in this test, so the second pool starts from the defaults and
    // whatever changes in it comes from the record.
    ASSERT_TRUE(Open(other));
    const QByteArray data(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size()));
    UnflatteningCaps(other.Pool(), &data, 1);
    std::vector<uint8_t> again = Flatten(other.Pool());
    EXPECT_EQ(GetCapUIntValue(other.Pool(), CCAP_KDI_ROTATEFEEDINGDIRECTION), 0u);
    // The source pool had 150 here. The Y resolution has no field of its own, so comparing the
    // records could not reveal this change and it needs its own check.
    EXPECT_EQ(GetCapUIntValue(other.Pool(), ICAP_YRESOLUTION), 600u);
    EXPECT_EQ(GetCapSIntValue(other.Pool(), CAP_XFERCOUNT), 7);
    EXPECT_FLOAT_EQ(GetCapFloatValue(other.Pool(), kdBackSideCap(ICAP_BRIGHTNESS)), 250.25f);
    EXPECT_FLOAT_EQ(GetCapFloatValue(other.Pool(), kdBackSideCap(CCAP_KDIM_BLUEGAMMA)), 0.45f);
    EXPECT_EQ(GetCapUIntValue(other.Pool(), CCAP_KDIM_GAMMAMETHOD), 0xA5u);
    // Every byte but the rotation comes back.
    EXPECT_EQ(again[304], 0);
    // ChangeEverything turned the rotation on, while the restored pool has it off. Copying this
    // one byte over lets the whole-record comparison cover all the others.
    again[304] = record[304];
    EXPECT_EQ(again, record);
}

TEST_F(Settings, TransferCountComesBackSigned) {
    std::vector<uint8_t> record = Flatten(pool);
    record[0] = 0xFF;
    record[1] = 0xFF;
    // Moves the pool away from -1 first, so the expected value can only come from the record. Read
    // without a sign, FF FF would be 65535.
    SetCapSIntValue(pool, CAP_XFERCOUNT, 3);
    pool->Unflatten(record.data(), record.size(), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CAP_XFERCOUNT), -1);
}

// The version must match and the record must hold at least 2532 bytes, or the pool is left as it
// was. Extra bytes at the end are accepted and ignored, as the last step shows with 2533 bytes.
TEST_F(Settings, OtherVersionsAndShortRecordsChangeNothing) {
    ChangeEverything(pool);
    const std::vector<uint8_t> changed = Flatten(pool);
    const std::vector<uint8_t> fresh = FreshRecord();
    pool->Unflatten(fresh.data(), fresh.size(), 2);
    EXPECT_EQ(Flatten(pool), changed);
    pool->Unflatten(fresh.data(), fresh.size() - 1, 1);  // one byte short: not read at all
    EXPECT_EQ(Flatten(pool), changed);
    std::vector<uint8_t> longer = fresh;
    longer.push_back(0x55);
    pool->Unflatten(longer.data(), longer.size(), 1);
    EXPECT_EQ(Flatten(pool), fresh);
}

// A damaged record: each value outside its capability's enumeration, range or limits goes
// back to that capability's default; the values next to it stay.
TEST_F(Settings, ValuesOutOfRangeFallBackToTheirDefaults) {
    const std::vector<uint8_t> good = Flatten(pool);
    auto le = [](std::vector<uint8_t>& r, size_t at, uint32_t v, int size) {
        for (int i = 0; i < size; ++i) r[at + i] = uint8_t(v >> (8 * i));
    };
    // Writes the high byte first: for i = 0 the shift is 24, for i = 3 it is 0. 1001.0f, which is
    // 447A4000, becomes 44 7A 40 00, just above the limit of 1000.
    auto be = [](std::vector<uint8_t>& r, size_t at, float f) {
        const uint32_t bits = std::bit_cast<uint32_t>(f);
        for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(bits >> (24 - 8 * i));
    };
    // Each case pairs an edit of a good record with a check on the pool after reading it. The
    // lambdas hold le and be by reference, so the table must not outlive this test body.
    const struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::function<bool(CCapPool*)> restored;
    } cases[] = {
        {"resolution not in the list (both axes)", [&](auto& r) { le(r, 104, 250, 2); },
         [](CCapPool* p) { return GetCapUIntValue(p, ICAP_XRESOLUTION) == 200 && GetCapUIntValue(p, ICAP_YRESOLUTION) == 200; }},
        {"brightness past its range", [&](auto& r) { be(r, 212, 1001.0f); },
         [](CCapPool* p) { return GetCapFloatValue(p, ICAP_BRIGHTNESS) == 0.0f; }},
        {"transfer count 0", [&](auto& r) { le(r, 0, 0, 2); },
         [](CCapPool* p) { return GetCapSIntValue(p, CAP_XFERCOUNT) == -1; }},
        {"transfer count -2", [&](auto& r) { le(r, 0, 0xFFFE, 2); },
         [](CCapPool* p) { return GetCapSIntValue(p, CAP_XFERCOUNT) == -1; }},
        {"orientation 5", [&](auto& r) { le(r, 248, 5, 4); },
         [](CCapPool* p) { return GetCapSIntValue(p, CCAP_KDI_DATAORIENTATION) == 1; }},
        {"negative area height", [&](auto& r) { le(r, 16, uint32_t(-1), 4); },
         [](CCapPool* p) { return GetCapSIntValue(p, CCAP_KDIM_SCANAREA_HEIGHT) == 0; }},
        {"gamma NaN", [&](auto& r) { be(r, 2364, std::numeric_limits<float>::quiet_NaN()); },
         [](CCapPool* p) { return GetCapFloatValue(p, CCAP_KDIM_REDGAMMA) == 1.0f; }},
        {"boolean 2", [&](auto& r) { le(r, 108, 2, 2); },
         [](CCapPool* p) { return GetCapUIntValue(p, CAP_DUPLEXENABLED) == 0; }},
        {"name longer than its item", [&](auto& r) { r[132] = 33; r[134] = 'A'; },
         [](CCapPool* p) {
             // The item is 66 bytes: the length in byte 0 and the text from byte 2, which leaves
             // room for 32 characters. A length of 33 cannot fit, and the text must be cleared
             // together with the length.
             uint8_t item[66] = {};
             GetCapStrValueBounded(p, CCAP_KDIM_CUSTOMPAGESIZENAME, item, sizeof item);
             return item[0] == 0 && item[2] == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZQCapabilities other;
        ASSERT_TRUE(Open(other));
        // The pool is moved off its defaults first, so a field that was merely skipped would not
        // pass for one that was reset. The transfer count, for example, stands at 7 and must
        // become -1.
        ChangeEverything(other.Pool());
        SetCapSIntValue(other.Pool(), CAP_XFERCOUNT, 7);
        std::vector<uint8_t> record = good;
        // 140 is not the default of 128, so it also shows that one bad field does not send its
        // neighbours back to their defaults.
        le(record, 236, 140, 4);  // a good value beside the damaged one
        c.damage(record);
        other.Pool()->Unflatten(record.data(), record.size(), 1);
        EXPECT_TRUE(c.restored(other.Pool()));
        EXPECT_EQ(GetCapSIntValue(other.Pool(), CCAP_KDI_TEXTENHANCE_BRIGHTNESS), 140);
    }
}

TEST_F(Settings, LimitValuesAndTheSnapshotMarkerAreKept) {
    std::vector<uint8_t> record = Flatten(pool);
    // 4 is the highest orientation accepted; the table above shows 5 falling back to 1.
    record[248] = 4;     // orientation 4
    // Offset 2466 is the length byte of the favourite name. 255 exceeds the 32 characters an item
    // can hold, yet it is kept here because it is a marker, unlike the page-size name, where 33
    // clears the item.
    record[2466] = 255;  // the open snapshot
    pool->Unflatten(record.data(), record.size(), 1);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION), 4);
    EXPECT_EQ(FavouriteNameLength(), 255);
}

// ----- saving and restoring through the preferences file ----------------------------------

TEST_F(Settings, SaveAtCloseRestoreAtOpen) {
    // Keys of the settings window in the same file survive the data source's writes.
    ASSERT_TRUE(CDataSourcePreferences::Write({{"WindowFrame", "10 10 400 300"}, {"ExchangeRollerCount", 100000}}));
    ChangeEverything(pool);
    // The expected record is taken before DestroyCapabilities, while the pool still exists.
    const std::vector<uint8_t> saved = Flatten(pool);
    ASSERT_TRUE(caps.SaveCustomCapabilities());
    caps.DestroyCapabilities();

    const QString path = CDataSourcePreferences::FilePath();
    EXPECT_TRUE(path.endsWith("/com.kestoElectronics.t20.plist"));
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file-type bits. 0600 means that only the owner may read and write the
    // file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QVariantMap preferences = *CDataSourcePreferences::Read();
    EXPECT_EQ(preferences.value("CapDataVersion").toString(), QString("1"));
    // The stored bytes are the flattened record with nothing added around them.
    EXPECT_EQ(preferences.value("CapData").toByteArray().size(), 2532);
    EXPECT_EQ(preferences.value("WindowFrame").toString(), QString("10 10 400 300"));
    EXPECT_EQ(preferences.value("ExchangeRollerCount").toInt(), 100000);

    CZQCapabilities reopened;
    ASSERT_TRUE(Open(reopened));
    // Open has already read the file, but the record reaches the pool through this call. The
    // result is true when a record was restored.
    EXPECT_TRUE(reopened.LoadCustomCapabilities());
    std::vector<uint8_t> restored = Flatten(reopened.Pool());
    EXPECT_EQ(restored[304], 0);  // rotated feeding always comes back off
    restored[304] = saved[304];
    EXPECT_EQ(restored, saved);
    EXPECT_EQ(GetCapUIntValue(reopened.Pool(), ICAP_YRESOLUTION), 600u);
}

TEST_F(Settings, StoredVersionMayBeAStringOrANumber) {
    // 5 differs from the default of 3, so this one setting tells whether the record was applied.
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 5);
    const std::vector<uint8_t> record = Flatten(pool);
    const QByteArray data(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size()));
    struct Case {
        const char* name;
        QVariantMap preferences;
        bool restored;
    };
    const Case cases[] = {
        {"string", {{"CapData", data}, {"CapDataVersion", "1"}}, true},
        {"number", {{"CapData", data}, {"CapDataVersion", 1}}, true},
        {"other version", {{"CapData", data}, {"CapDataVersion", "2"}}, false},
        {"no version", {{"CapData", data}}, false},
        {"no record", {{"CapDataVersion", "1"}}, false},
        {"short record", {{"CapData", data.left(2000)}, {"CapDataVersion", "1"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Write replaces the whole file, so keys from the previous case do not carry over. The
        // case without a version depends on this.
        ASSERT_TRUE(CDataSourcePreferences::Write(c.preferences));
        CZQCapabilities reopened;
        ASSERT_TRUE(Open(reopened));
        reopened.LoadCustomCapabilities();
        // A refused record leaves the default 3 in place, whether the version is wrong or absent,
        // the record is absent, or it has only 2000 bytes.
        EXPECT_EQ(GetCapSIntValue(reopened.Pool(), CCAP_KDI_EDGEEMPHASIS), c.restored ? 5 : 3);
    }
}

TEST_F(Settings, MissingOrDamagedFileRestoresNothingAndSavingCreatesIt) {
    // SetUp removed the file, so this is the case of a missing file; the next call covers a file
    // that cannot be parsed.
    EXPECT_FALSE(caps.LoadCustomCapabilities());
    QFile file(CDataSourcePreferences::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    // Closing flushes the text to disk, so that the load below really finds the damaged content.
    file.close();
    EXPECT_FALSE(caps.LoadCustomCapabilities());
    EXPECT_EQ(Flatten(pool), FreshRecord());
    // An unreadable file does not block saving: it is replaced by a valid one that holds the
    // record.
    ASSERT_TRUE(caps.SaveCustomCapabilities());
    EXPECT_TRUE(CDataSourcePreferences::Read()->contains("CapData"));
}

TEST_F(Settings, SetupReadsPapersAndGammaSetsFromThePreferences) {
    const QVariantList papers{QVariantMap{{"Name", "Slip"}, {"Width", 3000}, {"Height", 9000}}};
    const QVariantList gammas{QVariantMap{{"Name", "Soft"}}};
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CustomPapers", papers}, {"UserGammaDatas", gammas}}));
    // A second object is needed because the lists are taken in during setup. The fixture's own
    // caps was opened before the file was written, and the last check shows that it does not pick
    // them up later.
    CZQCapabilities reopened;
    ASSERT_TRUE(Open(reopened));
    EXPECT_EQ(reopened.SupportedPapers()->value("CustomPapers").toList(), papers);
    EXPECT_EQ(*reopened.UserGammaDatas(), gammas);
    EXPECT_FALSE(caps.SupportedPapers()->contains("CustomPapers"));
}

// ----- favourites -------------------------------------------------------------------------

TEST_F(Settings, FavouriteNameStaysWhileTheSettingsMatch) {
    SetCapUIntValue(pool, ICAP_XRESOLUTION, 300);
    SetCapUIntValue(pool, ICAP_YRESOLUTION, 300);
    // The stored favourite carries another name in its record; names are not compared.
    SetFavouriteName(u"Other");
    const std::vector<uint8_t> office = Flatten(pool);
    // Home differs from Office only in the edge emphasis, 0 against 3.
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 0);
    const std::vector<uint8_t> home = Flatten(pool);
    WriteFavourites({Favourite("Home", home), Favourite("Office", office)});

    SetFavouriteName(u"Office");
    // Puts back the value Office was recorded with. Its stored record still has the name "Other"
    // inside, so the name survives only if the comparison leaves that item out.
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 3);
    caps.CheckCapabilities(true);
    EXPECT_EQ(FavouriteNameLength(), 6);

    // The favourite is found by its name: the same settings under "Home" differ.
    SetFavouriteName(u"Home");
    caps.CheckCapabilities(true);
    EXPECT_EQ(FavouriteNameLength(), 0);

    // The check above cleared the name, so it has to be set again before the next difference, 400
    // against 300 in the resolution, can be tested.
    SetFavouriteName(u"Office");
    SetCapUIntValue(pool, ICAP_XRESOLUTION, 400);
    caps.CheckCapabilities(true);
    EXPECT_EQ(FavouriteNameLength(), 0);
}

TEST_F(Settings, UnknownOrOtherVersionFavouritesKeepTheName) {
    const std::vector<uint8_t> record = Flatten(pool);
    WriteFavourites({Favourite("Old", record, 2), Favourite("Short", std::vector<uint8_t>(record.begin(), record.begin() + 100))});
    // The settings now differ from the stored record, so a name that stays shows that no
    // comparison took place. A favourite that is absent, of version 2 or only 100 bytes long
    // cannot be compared, and that does not count as a difference.
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 1);
    for (const std::u16string& name : {std::u16string(u"Old"), std::u16string(u"Missing"), std::u16string(u"Short")}) {
        SetFavouriteName(name);
        caps.CheckCapabilities(true);
        EXPECT_EQ(FavouriteNameLength(), name.size());
    }
}

TEST_F(Settings, DamagedFavouriteNameIsReadNoFurtherThanItsItem) {
    std::vector<uint8_t> record = Flatten(pool);
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 1);
    WriteFavourites({Favourite(QString(32, QChar('A')), record)});
    // 32 characters fill the item completely: 2 bytes in front and 64 bytes of text make 66.
    std::vector<uint8_t> damaged = NameItem(std::u16string(32, u'A'));
    damaged[0] = 100;  // claims more characters than the item holds
    SetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, damaged.data(), damaged.size());
    caps.CheckCapabilities(true);  // cut at 32 characters: found, and the settings differ
    // Clearing proves that the favourite was found. Had the name been read with any other length
    // it would have matched nothing, and an unknown name is kept.
    EXPECT_EQ(FavouriteNameLength(), 0);
}

TEST_F(Settings, SnapshotMarkerComparesWithTheSettingsAtOpen) {
    std::vector<uint8_t> marker(66, 0);
    // 255 in the length byte stands for the settings at open instead of a named favourite, so the
    // check compares with the snapshot and not with the FavoriteSettings list.
    marker[0] = 255;
    SetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, marker.data(), marker.size());
    // The snapshot must be taken before the first check, since it is what the marker is compared
    // with. It has the size of a flattened record.
    caps.RenewOpenSnapshot();
    ASSERT_EQ(caps.OpenSnapshot().size(), 2532u);

    // The marker is checked with either argument, while a named favourite is compared only when
    // the argument is true.
    caps.CheckCapabilities(false);
    EXPECT_EQ(FavouriteNameLength(), 255);
    caps.CheckCapabilities(true);
    EXPECT_EQ(FavouriteNameLength(), 255);
    // A host that changed a setting since the open loses the marker at enable.
    SetCapSIntValue(pool, CCAP_KDI_BLANKSKIP, 1);
    caps.CheckCapabilities(false);
    EXPECT_EQ(FavouriteNameLength(), 0);

    // The snapshot renewed (at disable) takes the change in.
    SetCapStrValueBounded(pool, CCAP_KDIM_FAVORITENAME, marker.data(), marker.size());
    caps.RenewOpenSnapshot();
    caps.CheckCapabilities(false);
    EXPECT_EQ(FavouriteNameLength(), 255);
}

TEST_F(Settings, CheckWithoutDialogLeavesAChosenFavouriteAlone) {
    // The golden record serves as the favourite, since it equals what a fresh pool flattens to.
    WriteFavourites({Favourite("Office", FreshRecord())});
    SetFavouriteName(u"Office");
    SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 1);
    // Edge emphasis is 1 against the stored 3, a difference that would clear the name if the
    // argument were true. With false the name keeps its 6 characters.
    caps.CheckCapabilities(false);
    EXPECT_EQ(FavouriteNameLength(), 6);
}

TEST_F(Settings, DialogResetsAPendingPrescanMarker) {
    // -1 is the pending state. It must survive a check made without the dialog and turn into 0,
    // prescan off, only when the dialog is used.
    SetCapSIntValue(pool, CCAP_KDI_PRESCAN, -1);
    caps.CheckCapabilities(false);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), -1);
    caps.CheckCapabilities(true);
    EXPECT_EQ(GetCapSIntValue(pool, CCAP_KDI_PRESCAN), 0);
}
