// A saved settings record of the right length whose values are garbage: a host opens the
// staged data source through the Data Source Manager, the record is restored at OPENDS, and
// every value outside its capability's range or enumeration reads back as that
// capability's default (named on the log) while the record's good values stay. A sheet fed
// from the virtual scanner daemon then comes out as a page.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KdTestProcess.h"
#include "ModuleHost.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace {

constexpr size_t kRecordSize = 2532;

using kdtest::reap;
using kdtest::spawn;

std::vector<std::string> sLog;

void CollectLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    sLog.push_back(message.toStdString());
}

// A log line about this capability (not its back-side twin, logged as "back NAME").
bool Names(const std::string& line, const std::string& name) {
    return line.find(": " + name + " ") != std::string::npos;
}

// A value as it lies in the record: little-endian integers of the field's width, or a
// float in big-endian byte order.
struct Field {
    const char* name;
    TW_UINT16 cap;
    uint16_t offset;
    uint16_t size;
    bool isFloat;
    double value;
};

void Put(std::vector<uint8_t>& record, const Field& f) {
    if (f.isFloat) {
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(f.value));
        for (int i = 0; i < 4; ++i) record[f.offset + i] = uint8_t(bits >> (24 - 8 * i));
        return;
    }
    const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(f.value));
    for (uint16_t i = 0; i < f.size; ++i) record[f.offset + i] = uint8_t(word >> (8 * i));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values no part of the system would store.
const Field kGarbage[] = {
    {"CAP_XFERCOUNT", CAP_XFERCOUNT, 0, 2, false, 0},
    {"CCAP_KDIM_SCANAREA_WIDTH", CCAP_KDIM_SCANAREA_WIDTH, 12, 4, false, -5000},
    {"CCAP_KDIM_SCANAREA_HEIGHT", CCAP_KDIM_SCANAREA_HEIGHT, 16, 4, false, 0x7FFFFFFF},
    {"CCAP_KDI_MARGINLENGTH", CCAP_KDI_MARGINLENGTH, 28, 4, false, 1000000},
    {"ICAP_PIXELTYPE", ICAP_PIXELTYPE, 32, 2, false, 0x7777},
    {"CAP_DUPLEXENABLED", CAP_DUPLEXENABLED, 108, 2, false, 7},
    {"CCAP_KDI_BLANKSKIPSLICE3", CCAP_KDI_BLANKSKIPSLICE3, 120, 4, false, -7},
    {"CCAP_KDIM_PAPERSIZE", CCAP_KDIM_PAPERSIZE, 124, 4, false, 12345},
    {"CCAP_KDI_REDUCE_MOIRE", CCAP_KDI_REDUCE_MOIRE, 204, 4, false, 50},
    {"ICAP_BRIGHTNESS", ICAP_BRIGHTNESS, 212, 4, true, 1e9},
    {"CCAP_KDI_EDGEEMPHASIS", CCAP_KDI_EDGEEMPHASIS, 244, 4, false, 0x40000000},
    {"CCAP_KDI_DATAORIENTATION", CCAP_KDI_DATAORIENTATION, 248, 4, false, 77},
    {"CCAP_KDI_DROPOUT", CCAP_KDI_DROPOUT, 268, 4, false, 9},
    {"CCAP_KDI_MANUALFEED", CCAP_KDI_MANUALFEED, 296, 4, false, 99},
    {"CCAP_KDI_AUTOSTARTDELAY", CCAP_KDI_AUTOSTARTDELAY, 300, 4, false, -1},
    {"CCAP_KDI_PRESCAN", CCAP_KDI_PRESCAN, 308, 4, false, 42},
    {"CCAP_KDIM_GRAYGAMMA", CCAP_KDIM_GRAYGAMMA, 2360, 4, true, kNaN},
    {"CCAP_KDIM_REDGAMMA", CCAP_KDIM_REDGAMMA, 2364, 4, true, -3.0},
    {"CCAP_KDIM_GAMMAMODE", CCAP_KDIM_GAMMAMODE, 2392, 4, false, 5},
    {"CCAP_KDIM_GAMMAMETHOD", CCAP_KDIM_GAMMAMETHOD, 2396, 4, false, double(0xFFFFFFF0u)},
};

// Values the settings window stores, none of them the default: they must survive.
const Field kGood[] = {
    {"ICAP_XRESOLUTION", ICAP_XRESOLUTION, 104, 2, false, 150},
    {"CCAP_KDI_TEXTENHANCE_BRIGHTNESS", CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 236, 4, false, 100},
    {"CCAP_KDIM_BLUEGAMMA", CCAP_KDIM_BLUEGAMMA, 2372, 4, true, 1.5},
};

class RestoredRecord : public modulehost::ModuleHost {
protected:
    RestoredRecord() { hostProduct = "Settings Host"; }

    void SetUp() override {
        ModuleHost::SetUp();
        ::unlink(PreferencesPath().toLocal8Bit().constData());
    }
    void TearDown() override {
        ModuleHost::TearDown();
        qInstallMessageHandler(nullptr);
    }

    // The current value a host reads with MSG_GET, as a number (FIX32 converted) or, for a
    // string item, its length byte.
    double Current(TW_UINT16 cap) {
        TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
        EXPECT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS) << std::hex << cap;
        if (capability.hContainer == nullptr) return kNaN;
        const auto* bytes = reinterpret_cast<const uint8_t*>(*capability.hContainer);
        TW_UINT16 type = 0;
        std::memcpy(&type, bytes, 2);
        uint32_t word = 0;
        switch (capability.ConType) {
        case TWON_ONEVALUE:
            std::memcpy(&word, bytes + offsetof(TW_ONEVALUE, Item), 4);
            break;
        case TWON_RANGE:
            std::memcpy(&word, bytes + offsetof(TW_RANGE, CurrentValue), 4);
            break;
        case TWON_ENUMERATION: {
            uint32_t index = 0;
            std::memcpy(&index, bytes + offsetof(TW_ENUMERATION, CurrentIndex), 4);
            const uint32_t size = kd::twain::itemSize(type);
            std::memcpy(&word, bytes + kTW_ENUMERATION_ItemListOffset + index * size, std::min<uint32_t>(size, 4));
            break;
        }
        default:
            ADD_FAILURE() << "container " << capability.ConType;
        }
        KdDisposeHandle(capability.hContainer);
        switch (type) {
        case TWTY_FIX32:
            return kd::twain::fix32ToFloat(kd::twain::fix32FromWord(word));
        case TWTY_INT16:
            return int16_t(word);
        case TWTY_INT32:
            return int32_t(word);
        case TWTY_UINT16:
        case TWTY_BOOL:
            return uint16_t(word);
        default:
            return word;
        }
    }

    void WriteSavedRecord(const std::vector<uint8_t>& record) {
        QVariantMap preferences;
        preferences[QStringLiteral("CapData")] = QByteArray(reinterpret_cast<const char*>(record.data()), int(record.size()));
        preferences[QStringLiteral("CapDataVersion")] = QStringLiteral("1");
        WritePreferences(preferences);
    }
};

}  // namespace

TEST_F(RestoredRecord, GarbageValuesFallBackToTheirDefaultsAndASheetStillGivesAPage) {
    // What a source opened without saved settings answers.
    OpenSource();
    std::map<TW_UINT16, double> defaults;
    for (const Field& f : kGarbage) defaults[f.cap] = Current(f.cap);
    CloseSource();
    ::unlink(PreferencesPath().toLocal8Bit().constData());

    std::vector<uint8_t> record(kRecordSize, 0);
    for (const Field& f : kGarbage) Put(record, f);
    for (const Field& f : kGood) Put(record, f);
    WriteSavedRecord(record);

    sLog.clear();
    qInstallMessageHandler(CollectLog);
    OpenSource();
    qInstallMessageHandler(nullptr);

    for (const Field& f : kGarbage) {
        SCOPED_TRACE(f.name);
        const double got = Current(f.cap);
        const double want = defaults[f.cap];
        if (std::isnan(want))
            ADD_FAILURE() << "no default read";
        else
            EXPECT_EQ(got, want);
        bool named = false;
        for (const std::string& line : sLog) named = named || Names(line, f.name);
        EXPECT_TRUE(named) << "the log names the value it replaced";
    }
    EXPECT_EQ(Current(ICAP_YRESOLUTION), 150.0);
    for (const Field& f : kGood) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Current(f.cap), f.value);
        for (const std::string& line : sLog) EXPECT_FALSE(Names(line, f.name)) << line;
    }

    // Garbage settings left in place can make the scan ask for gigabytes; stop here.
    ASSERT_FALSE(HasFailure());

    // A sheet is fed and comes out as a page.
    reap(spawn({KD_VIRTUAL_SCANNER_PATH, "ctl", "load", "gen:text:3"}), 0);
    TW_USERINTERFACE ui{};
    ui.ShowUI = 0;
    ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS) << Status();
    TW_IMAGEINFO info{};
    ASSERT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
    EXPECT_EQ(kd::twain::fix32ToFloat(info.XResolution), 150.0f);
    ASSERT_GT(info.ImageWidth, 0);
    ASSERT_GT(info.ImageLength, 0);
    std::vector<uint8_t> buffer(1 << 16);
    size_t received = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    for (int guard = 0; guard < 100000 && rc == TWRC_SUCCESS; ++guard) {
        TW_IMAGEMEMXFER xfer{};
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = uint32_t(buffer.size());
        xfer.Memory.TheMem = buffer.data();
        rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) received += xfer.BytesWritten;
    }
    ASSERT_EQ(rc, TWRC_XFERDONE) << Status();
    const size_t bytesPerRow = info.BitsPerPixel == 1 ? (size_t(info.ImageWidth) + 7) / 8
                                                      : size_t(info.ImageWidth) * size_t(info.BitsPerPixel / 8);
    EXPECT_EQ(received, bytesPerRow * size_t(info.ImageLength));
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
}

// A value the restore refused is not kept stored: the record is rewritten with the default
// in its place, so the next open restores it without a word, and the good values stay.
TEST_F(RestoredRecord, RefusedValuesAreNotKeptForTheNextOpen) {
    std::vector<uint8_t> record(kRecordSize, 0);
    for (const Field& f : kGarbage) Put(record, f);
    for (const Field& f : kGood) Put(record, f);
    WriteSavedRecord(record);

    OpenSource();
    CloseSource();
    const QByteArray rewritten = ReadPreferences().value(QStringLiteral("CapData")).toByteArray();
    EXPECT_NE(rewritten, QByteArray(reinterpret_cast<const char*>(record.data()), int(record.size())));

    sLog.clear();
    qInstallMessageHandler(CollectLog);
    OpenSource();
    qInstallMessageHandler(nullptr);
    for (const std::string& line : sLog)
        for (const Field& f : kGarbage) EXPECT_FALSE(Names(line, f.name)) << line;
    for (const Field& f : kGood) EXPECT_EQ(Current(f.cap), f.value) << f.name;
}

// A preferences file that does not read is kept aside whole before the data source writes
// its own over it.
TEST_F(RestoredRecord, ADamagedPreferencesFileIsKeptAside) {
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>CapData</key>");
    {
        QFile file(PreferencesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }
    QFile::remove(PreferencesPath() + QStringLiteral(".damaged"));
    OpenSource();
    CloseSource();
    QFile aside(PreferencesPath() + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
}
