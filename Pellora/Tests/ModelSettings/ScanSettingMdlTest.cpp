// The scan setting model: defaults, the stored form and its checks, copying.
#include <gtest/gtest.h>

#include "ModelTestEnv.h"
#include "PelScanSettingMdl.h"
#include "PelStoredValue.h"

#include <QVariantMap>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Builds a 256-byte table in which every entry equals its own index, so entry 10 holds 10 and
// entry 255 holds 0xFF. The default table and the curve checks below compare against it, and so
// does the fallback that loading and copying use for a missing tone curve.
QByteArray identity()
{
    // The size matters as much as the content: a tone curve of 255 bytes is refused when a model
    // is loaded, as the CurveTooShort row shows.
    QByteArray table(256, '\0');
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<char>(i);
    return table;
}

// Every stored key of a new model with its default; an invalid value marks a field that
// has no block by default and so is not stored.
struct StoredDefault {
    const char* key;
    // The variant's type counts as well as its value. sameValue chooses its comparison by it and
    // changed chooses its replacement by it, so a floating-point default has to be written as
    // 200.0 and not as 200.
    QVariant value;
};

// Holds 88 rows, of which 85 carry a default and three, the custom page size, custom gamma and
// favorite names, are invalid. A row added or removed here also shifts the counts 85 and 88 that
// the tests below expect.
std::vector<StoredDefault> storedDefaults()
{
    return {
        {"ScnMdlIsFullAutoModeKey", QVariant(true)},
        {"ScnMdlIsUseDriverSettingKey", QVariant(false)},
        {"ScnMdlScnStColTypeKey", QVariant(1)},
        {"ScnMdlScnStPapSizeTypeKey", QVariant(0)},
        {"ScnMdlScnStDirectionTypeKey", QVariant(0)},
        {"ScnMdlScnStResTypeKey", QVariant(2)},
        {"ScnMdlScnStReaderSideTypeKey", QVariant(0)},
        {"ScnMdlIsRevisionSlopeKey", QVariant(true)},
        {"ScnMdlIsRecCharDirKey", QVariant(false)},
        {"ScnCAP_XFERCOUNTKey", QVariant(-1)},
        {"ScnCAP_AUTOFEEDKey", QVariant(1)},
        {"ScnCCAP_KDIM_SCANAREA_XKey", QVariant(0)},
        {"ScnCCAP_KDIM_SCANAREA_YKey", QVariant(0)},
        {"ScnCCAP_KDIM_SCANAREA_WIDTHKey", QVariant(0)},
        {"ScnCCAP_KDIM_SCANAREA_HEIGHTKey", QVariant(0)},
        {"ScnCCAP_KDIM_UNITKey", QVariant(2)},
        {"ScnCCAP_KDIM_CUSTOM_SCANAREAKey", QVariant(0)},
        {"ScnCCAP_KDI_MARGINLENGTHKey", QVariant(0)},
        {"ScnICAP_PIXELTYPEKey", QVariant(2)},
        {"ScnCCAP_KDI_TEXTENHANCEKey", QVariant(0)},
        {"ScnCCAP_KDI_TEXTENHANCE_BRIGHTNESSKey", QVariant(128)},
        {"ScnCCAP_KDI_TEXTENHANCE_CONTRASTKey", QVariant(128)},
        {"ScnICAP_HALFTONESKey", QVariant(QByteArray("None"))},
        {"ScnCCAP_KDI_DETECTPAGETYPEKey", QVariant(0)},
        {"ScnCCAP_KDI_DETECTPAGETYPE_THRESHOLDKey", QVariant(2)},
        {"ScnCCAP_KDI_DETECTPAGETYPE_AMOUNTKey", QVariant(2)},
        {"ScnCCAP_KDIM_DETECTPAGETYPE_BWMODEKey", QVariant(0)},
        {"ScnICAP_XRESOLUTIONKey", QVariant(200.0)},
        {"ScnICAP_YRESOLUTIONKey", QVariant(200.0)},
        {"ScnCAP_DUPLEXENABLEDKey", QVariant(1)},
        {"ScnCCAP_KDI_BLANKSKIPKey", QVariant(1)},
        {"ScnCCAP_KDI_FOLDLARGESIZEKey", QVariant(0)},
        {"ScnCCAP_KDI_BLANKSKIPSLICE3Key", QVariant(10)},
        {"ScnCCAP_KDIM_PAPERSIZEKey", QVariant(-2)},
        {"ScnCCAP_KDI_DETECTPAGESIZEKey", QVariant(1)},
        {"ScnCCAP_KDIM_CUSTOMPAGESIZENAMEKey", QVariant()},
        {"ScnCCAP_KDI_DESKEWKey", QVariant(1)},
        {"ScnCCAP_KDI_REDUCE_MOIREKey", QVariant(1)},
        {"ScnICAP_BRIGHTNESSKey", QVariant(0.0)},
        {"ScnICAP_BRIGHTNESS_BackKey", QVariant(0.0)},
        {"ScnCCAP_KDIM_BACKBRIGHTNESSENABLEDKey", QVariant(0)},
        {"ScnICAP_CONTRASTKey", QVariant(0.0)},
        {"ScnICAP_CONTRAST_BackKey", QVariant(0.0)},
        {"ScnCCAP_KDIM_BACKCONTRASTENABLEDKey", QVariant(0)},
        {"ScnCCAP_KDI_EDGEEMPHASISKey", QVariant(3)},
        {"ScnCCAP_KDI_DATAORIENTATIONKey", QVariant(1)},
        {"ScnCCAP_KDI_REVERSESCANTYPEKey", QVariant(0)},
        {"ScnCCAP_KDI_RECOGNIZE_DIRECTIONKey", QVariant(0)},
        {"ScnCCAP_KDI_BLEEDTHROUGHKey", QVariant(0)},
        {"ScnCCAP_KDI_BLEEDTHROUGH_THRESHOLDKey", QVariant(4)},
        {"ScnCCAP_KDI_DROPOUTKey", QVariant(0)},
        {"ScnCCAP_KDI_DROPOUT_BackKey", QVariant(0)},
        {"ScnCCAP_KDI_COLORENHANCEKey", QVariant(0)},
        {"ScnCCAP_KDI_COLORENHANCE_BackKey", QVariant(0)},
        {"ScnCCAP_KDI_FEEDER_JAMLESSKey", QVariant(0)},
        {"ScnCCAP_KDI_DETECTDBLFEED_LENGTHKey", QVariant(0)},
        {"ScnCCAP_KDI_DETECTDBLFEED_ULTRASONICKey", QVariant(0)},
        {"ScnCCAP_KDI_MANUALFEEDKey", QVariant(0)},
        {"ScnCCAP_KDI_AUTOSTARTDELAYKey", QVariant(0)},
        {"ScnCCAP_KDI_PRESCANKey", QVariant(0)},
        {"ScnCCAP_KDIM_GRAYCURVEKey", QVariant(identity())},
        {"ScnCCAP_KDIM_REDCURVEKey", QVariant(identity())},
        {"ScnCCAP_KDIM_GREENCURVEKey", QVariant(identity())},
        {"ScnCCAP_KDIM_BLUECURVEKey", QVariant(identity())},
        {"ScnCCAP_KDIM_GRAYGAMMAKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_REDGAMMAKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_GREENGAMMAKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_BLUEGAMMAKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_GRAYCURVE_BackKey", QVariant(identity())},
        {"ScnCCAP_KDIM_REDCURVE_BackKey", QVariant(identity())},
        {"ScnCCAP_KDIM_GREENCURVE_BackKey", QVariant(identity())},
        {"ScnCCAP_KDIM_BLUECURVE_BackKey", QVariant(identity())},
        {"ScnCCAP_KDIM_GRAYGAMMA_BackKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_REDGAMMA_BackKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_GREENGAMMA_BackKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_BLUEGAMMA_BackKey", QVariant(1.0)},
        {"ScnCCAP_KDIM_GAMMAMODEKey", QVariant(0)},
        {"ScnCCAP_KDIM_GAMMAMETHODKey", QVariant(0)},
        {"ScnCCAP_KDIM_CUSTOMGAMMANAMEKey", QVariant()},
        {"ScnCCAP_KDIM_FAVORITENAMEKey", QVariant()},
        {"ScnCCAP_KDI_DETECTPAGETYPE_MODEKey", QVariant(1)},
        {"ScnCCAP_KDI_AUTORESOLUTIONKey", QVariant(0)},
        {"ScnCCAP_KDI_REMOVESHADOWKey", QVariant(1)},
        {"ScnCCAP_KDI_COLORSATURATIONKey", QVariant(0)},
        {"ScnCCAP_KDI_ROTATEFEEDINGDIRECTIONKey", QVariant(1)},
        {"ScnCCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNTKey", QVariant(2)},
        {"ScnCCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLDKey", QVariant(2)},
        {"ScnCCAP_KDI_EPUBFILTERKey", QVariant(1)},
    };
}

// The type of the expected value picks the rule. Booleans and byte blocks must match in type and
// content, floating-point numbers may be stored in either width, and everything else is compared
// as an integer of any width. The arguments are therefore not interchangeable: a stored boolean
// does not pass for an expected integer by way of the first branch.
bool sameValue(const QVariant& stored, const QVariant& expected)
{
    if (expected.metaType().id() == QMetaType::Bool)
        return stored.metaType().id() == QMetaType::Bool && stored.toBool() == expected.toBool();
    if (expected.metaType().id() == QMetaType::QByteArray)
        return stored.metaType().id() == QMetaType::QByteArray && stored.toByteArray() == expected.toByteArray();
    // Both widths are accepted because the model hands these fields out as float while the table
    // holds double. Exact comparison works since the values used, such as 200.0 or 202.5, have an
    // exact float form.
    if (expected.metaType().id() == QMetaType::Double) {
        const int t = stored.metaType().id();
        return (t == QMetaType::Double || t == QMetaType::Float) && stored.toDouble() == expected.toDouble();
    }
    // The result is empty when the stored value does not count as an integer, and the comparison
    // is then false instead of reading a missing number.
    const auto i = PelStoredValue::integer(stored);
    return i && *i == expected.toLongLong();
}

// A value of the same kind as v but different from it.
QVariant changed(const QVariant& v, int salt)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool: return QVariant(!v.toBool());
    // With a salt of 0, 1 or 2 a default of 1.0 becomes 1.5, 2.5 or 3.5. The half steps are exact
    // in float, so nothing is lost when the model narrows the value.
    case QMetaType::Double: return QVariant(v.toDouble() + 0.5 + salt);
    case QMetaType::QByteArray: {
        QByteArray data = v.toByteArray();
        // Each byte c becomes 255 - c, which can never equal c because 255 is odd. The letter 'n',
        // 110, turns into 145, and the identity table turns into its reverse. The length stays the
        // same, so the block still passes the length check on loading.
        for (auto& c : data)
            c = static_cast<char>(255 - static_cast<unsigned char>(c));
        return QVariant(data);
    }
    // Zero becomes 1 and every other number becomes 0, so both -2 and 128 end up as 0.
    default: return QVariant(v.toLongLong() == 0 ? 1 : 0);  // stays inside every range
    }
}

class ScanSettingMdlTest : public ModelEnvTest {};

// Checks in both directions: each row must be found in the stored form with its value, and the
// sizes at the end rule out stored keys that the table does not know.
TEST_F(ScanSettingMdlTest, NewModelStoresEveryDefaultUnderItsKey)
{
    PelScanSettingMdl model;
    const QVariantMap dict = model.scanMdlToDict();
    int expectedEntries = 0;
    for (const auto& row : storedDefaults()) {
        SCOPED_TRACE(row.key);
        // A field without a default block must be missing from the dictionary altogether, not
        // stored as an empty value.
        if (!row.value.isValid()) {
            EXPECT_FALSE(dict.contains(QLatin1String(row.key)));
            continue;
        }
        ++expectedEntries;
        ASSERT_TRUE(dict.contains(QLatin1String(row.key)));
        EXPECT_TRUE(sameValue(dict.value(QLatin1String(row.key)), row.value))
            << dict.value(QLatin1String(row.key)).toString().toStdString();
    }
    // This count guards the table itself, the next one the model. Because all 85 expected keys
    // were found, a dictionary of exactly 85 entries has no room for an extra key.
    EXPECT_EQ(expectedEntries, 85);
    EXPECT_EQ(dict.size(), 85);
}

// Reads the defaults through the getters, where the test above reads them through the stored form,
// so an error in only one of the two paths shows up.
TEST_F(ScanSettingMdlTest, NewModelHoldsTheSimpleModeDefaults)
{
    PelScanSettingMdl m;
    EXPECT_TRUE(m.isFullAutoMode());
    EXPECT_FALSE(m.isUseDriverSetting());
    EXPECT_EQ(m.scnStColType(), 1);
    EXPECT_EQ(m.scnStPapSizeType(), 0);
    EXPECT_EQ(m.scnStDirectionType(), 0);
    EXPECT_EQ(m.scnStResType(), 2);
    EXPECT_EQ(m.scnStReaderSideType(), 0);
    EXPECT_TRUE(m.isRevisionSlope());
    EXPECT_FALSE(m.isRecCharDir());
    EXPECT_EQ(m.cap_XFERCOUNT(), -1);
    EXPECT_EQ(m.icap_XRESOLUTION(), 200.0f);
    EXPECT_EQ(m.icap_YRESOLUTION(), 200.0f);
    EXPECT_EQ(m.icap_PIXELTYPE(), 2);
    EXPECT_EQ(m.cap_DUPLEXENABLED(), 1);
    EXPECT_EQ(m.ccap_KDIM_PAPERSIZE(), -2);
    for (const PelByteBlock& curve :
         {m.ccap_KDIM_GRAYCURVE(), m.ccap_KDIM_REDCURVE(), m.ccap_KDIM_GREENCURVE(),
          m.ccap_KDIM_BLUECURVE(), m.ccap_KDIM_GRAYCURVE_Back(), m.ccap_KDIM_REDCURVE_Back(),
          m.ccap_KDIM_GREENCURVE_Back(), m.ccap_KDIM_BLUECURVE_Back()}) {
        // The block is optional, so its presence is asserted before it is dereferenced on the next
        // line.
        ASSERT_TRUE(curve.has_value());
        EXPECT_EQ(*curve, identity());
    }
    for (float gamma : {m.ccap_KDIM_GRAYGAMMA(), m.ccap_KDIM_REDGAMMA(), m.ccap_KDIM_GREENGAMMA(),
                        m.ccap_KDIM_BLUEGAMMA(), m.ccap_KDIM_GRAYGAMMA_Back(),
                        m.ccap_KDIM_REDGAMMA_Back(), m.ccap_KDIM_GREENGAMMA_Back(),
                        m.ccap_KDIM_BLUEGAMMA_Back()})
        EXPECT_EQ(gamma, 1.0f);
    // These three names are the fields with invalid rows in the default table: they start without
    // a block.
    EXPECT_FALSE(m.ccap_KDIM_CUSTOMPAGESIZENAME().has_value());
    EXPECT_FALSE(m.ccap_KDIM_CUSTOMGAMMANAME().has_value());
    EXPECT_FALSE(m.ccap_KDIM_FAVORITENAME().has_value());
}

// Every field changed away from its default survives storing and loading.
TEST_F(ScanSettingMdlTest, EveryFieldRoundTripsThroughTheStoredForm)
{
    QVariantMap changedDict;
    int salt = 0;
    for (const auto& row : storedDefaults()) {
        // A field without a default is given 66 bytes to start from, a length the model accepts,
        // while 67 bytes for the favorite name are refused. The salt runs through 0, 1 and 2, so
        // neighbouring floating-point fields differ: the X resolution becomes 200.5 and the Y
        // resolution 201.5, and swapping the two would be noticed.
        const QVariant base = row.value.isValid() ? row.value : QVariant(QByteArray(66, 'n'));
        changedDict.insert(QLatin1String(row.key), changed(base, salt++ % 3));
    }
    const auto model = PelScanSettingMdl::initWithScanMdlDict(changedDict);
    const QVariantMap stored = model->scanMdlToDict();
    // Three entries more than a new model stores, because the three names now hold a block as
    // well.
    ASSERT_EQ(stored.size(), 88);
    for (auto it = changedDict.constBegin(); it != changedDict.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(sameValue(stored.value(it.key()), it.value()));
    }
}

// Changes fields of different kinds, a boolean, signed and unsigned integers, a float and byte
// blocks, and then compares the complete stored forms, so a field that copy leaves out shows up if
// it was changed here.
TEST_F(ScanSettingMdlTest, CopyCarriesEveryFieldAndOwnsItsBlocks)
{
    PelScanSettingMdl source;
    source.setIsFullAutoMode(false);
    source.setScnStDirectionType(3);
    source.setCAP_XFERCOUNT(5);
    source.setICAP_BRIGHTNESS_Back(-12.5f);
    source.setCCAP_KDIM_GAMMAMETHOD(7u);
    source.setCCAP_KDI_ROTATEFEEDINGDIRECTION(0);
    QByteArray curve = identity();
    // One altered entry is enough to tell this curve from the identity table that a new model
    // already holds.
    curve[10] = 99;
    source.setCCAP_KDIM_REDCURVE_Back(curve);
    source.setCCAP_KDIM_FAVORITENAME(QByteArray(66, 'f'));

    const auto copy = source.copy();
    EXPECT_EQ(copy->scanMdlToDict(), source.scanMdlToDict());
    ASSERT_TRUE(copy->ccap_KDIM_REDCURVE_Back().has_value());
    // QByteArray shares its storage on ordinary assignment, so equal content alone would not prove
    // a separate block. Different addresses show that copy duplicated the bytes.
    EXPECT_NE(copy->ccap_KDIM_REDCURVE_Back()->constData(),
              source.ccap_KDIM_REDCURVE_Back()->constData());
}

// A missing curve or halftone is left out of the stored form, and both loading and copying then
// fill in the default. A copy of such a model is therefore not identical to its source: the source
// still has no gray curve, the copy has the identity table.
TEST_F(ScanSettingMdlTest, AbsentToneCurveLoadsAndCopiesAsIdentity)
{
    PelScanSettingMdl model;
    // A table of 256 zero bytes has a valid length but is not the identity, which shows that a
    // curve that is present is kept and only a missing one is replaced.
    QByteArray dark(256, '\0');
    model.setCCAP_KDIM_REDCURVE(dark);
    model.setCCAP_KDIM_GRAYCURVE(std::nullopt);
    model.setICAP_HALFTONES(std::nullopt);

    const QVariantMap dict = model.scanMdlToDict();
    EXPECT_FALSE(dict.contains(QStringLiteral("ScnCCAP_KDIM_GRAYCURVEKey")));
    EXPECT_FALSE(dict.contains(QStringLiteral("ScnICAP_HALFTONESKey")));

    const auto loaded = PelScanSettingMdl::initWithScanMdlDict(dict);
    // An optional equals a plain byte array only when it holds a value, so this line checks
    // presence and content together.
    EXPECT_EQ(loaded->ccap_KDIM_GRAYCURVE(), identity());
    EXPECT_EQ(loaded->ccap_KDIM_REDCURVE(), dark);
    EXPECT_EQ(loaded->icap_HALFTONES(), QByteArray("None"));

    const auto copy = model.copy();
    EXPECT_EQ(copy->ccap_KDIM_GRAYCURVE(), identity());
    EXPECT_EQ(copy->icap_HALFTONES(), QByteArray("None"));
    // The names have no default to fall back on, so a missing one stays missing in the copy.
    EXPECT_FALSE(copy->ccap_KDIM_CUSTOMGAMMANAME().has_value());
}

TEST_F(ScanSettingMdlTest, SixteenBitFieldsKeepTheLowBitsAndReadBackSigned)
{
    PelScanSettingMdl model;
    // As a signed 16-bit number 0xFFFF is -1.
    model.setCAP_XFERCOUNT(static_cast<int16_t>(0xFFFF));
    EXPECT_EQ(model.cap_XFERCOUNT(), -1);
    // The same bits in an unsigned field read back as 65535, not as -1.
    model.setCAP_AUTOFEED(static_cast<uint16_t>(-1));
    EXPECT_EQ(model.cap_AUTOFEED(), 0xFFFF);

    model.setCAP_XFERCOUNT(-1);
    const QVariantMap dict = model.scanMdlToDict();
    // A property list keeps no width: the value may come back as any integer kind.
    for (const QVariant& stored : {dict.value(QStringLiteral("ScnCAP_XFERCOUNTKey")),
                                   QVariant(qint64(-1)), QVariant(short(-1))}) {
        QVariantMap d{{QStringLiteral("ScnCAP_XFERCOUNTKey"), stored}};
        EXPECT_EQ(PelScanSettingMdl::initWithScanMdlDict(d)->cap_XFERCOUNT(), -1);
    }
}

// Loading starts from the defaults and overwrites only what the dictionary holds. An empty
// dictionary and a null pointer both give a model equal to a new one.
TEST_F(ScanSettingMdlTest, LoadingChangesOnlyThePresentKeys)
{
    const auto empty = PelScanSettingMdl::initWithScanMdlDict(QVariantMap());
    const auto none = PelScanSettingMdl::initWithScanMdlDict(nullptr);
    PelScanSettingMdl fresh;
    EXPECT_EQ(empty->scanMdlToDict(), fresh.scanMdlToDict());
    EXPECT_EQ(none->scanMdlToDict(), fresh.scanMdlToDict());

    QVariantMap d{{QStringLiteral("ScnICAP_XRESOLUTIONKey"), 300.0}};
    const auto loaded = PelScanSettingMdl::initWithScanMdlDict(d);
    // The expected form is a new model's dictionary with one entry replaced, so the comparison
    // also fails if loading the resolution disturbs another field.
    QVariantMap expected = fresh.scanMdlToDict();
    expected.insert(QStringLiteral("ScnICAP_XRESOLUTIONKey"), 300.0);
    EXPECT_EQ(loaded->scanMdlToDict(), expected);
}

struct BadValue {
    // Ends up in the generated test name, so it must be unique among the rows and consist of
    // letters and digits only, as GoogleTest demands.
    const char* name;
    const char* key;
    QVariant value;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of BadValue. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadValue& v, std::ostream* os)
{
    *os << v.name;
}

class ScanSettingBadValueTest : public ::testing::TestWithParam<BadValue> {};

// Loads a dictionary with only the bad entry and compares the whole stored form with that of a new
// model. The value must be refused, and refusing it must not affect any other field.
TEST_P(ScanSettingBadValueTest, KeepsTheDefault)
{
    const BadValue& bad = GetParam();
    PelScanSettingMdl fresh;
    const QVariantMap d{{QLatin1String(bad.key), bad.value}};
    EXPECT_EQ(PelScanSettingMdl::initWithScanMdlDict(d)->scanMdlToDict(), fresh.scanMdlToDict());
}

// Each row would leave a visible trace if it were converted loosely, because the result would
// differ from the default. For example, 40000 does not fit a signed 16-bit field, whose maximum is
// 32767, and keeping just its low bits would give -25536. The value 1 << 31 is 2147483648, one
// more than a signed 32-bit field can hold, and 1e300 is finite as a double but beyond the range
// of float. A new row needs a value whose conversion would not happen to equal the default.
INSTANTIATE_TEST_SUITE_P(
    WrongTypeOrRange, ScanSettingBadValueTest,
    ::testing::Values(
        BadValue{"BoolAsInteger", "ScnMdlIsFullAutoModeKey", QVariant(0)},
        BadValue{"IntAsString", "ScnMdlScnStResTypeKey", QVariant(QStringLiteral("3"))},
        BadValue{"IntAsBool", "ScnCCAP_KDI_DESKEWKey", QVariant(false)},
        BadValue{"ColourCodeAboveRange", "ScnMdlScnStColTypeKey", QVariant(4)},
        BadValue{"PaperCodeNegative", "ScnMdlScnStPapSizeTypeKey", QVariant(-1)},
        BadValue{"SideCodeAboveRange", "ScnMdlScnStReaderSideTypeKey", QVariant(3)},
        BadValue{"ShortAboveRange", "ScnCAP_XFERCOUNTKey", QVariant(40000)},
        BadValue{"UnsignedShortNegative", "ScnCAP_AUTOFEEDKey", QVariant(-1)},
        BadValue{"UnsignedLongNegative", "ScnCCAP_KDIM_GAMMAMETHODKey", QVariant(-1)},
        BadValue{"LongBeyond32Bits", "ScnCCAP_KDIM_PAPERSIZEKey", QVariant(qint64(1) << 31)},
        BadValue{"FloatAsString", "ScnICAP_XRESOLUTIONKey", QVariant(QStringLiteral("300"))},
        BadValue{"FloatNotANumber", "ScnICAP_YRESOLUTIONKey",
                 QVariant(std::numeric_limits<double>::quiet_NaN())},
        BadValue{"FloatBeyondRange", "ScnCCAP_KDIM_GRAYGAMMAKey", QVariant(1e300)},
        BadValue{"CurveTooShort", "ScnCCAP_KDIM_GRAYCURVEKey", QVariant(QByteArray(255, 'a'))},
        BadValue{"CurveAsString", "ScnCCAP_KDIM_BLUECURVE_BackKey", QVariant(QStringLiteral("x"))},
        BadValue{"HalftoneTooLong", "ScnICAP_HALFTONESKey", QVariant(QByteArray(33, 'h'))},
        BadValue{"NameBeyondItsBuffer", "ScnCCAP_KDIM_FAVORITENAMEKey", QVariant(QByteArray(67, 'n'))}),
    [](const auto& info) { return std::string(info.param.name); });

// Setters take over the given block without duplicating its bytes, in contrast to copy, which
// creates blocks of its own.
TEST_F(ScanSettingMdlTest, BlockSettersKeepTheGivenBlock)
{
    PelScanSettingMdl model;
    QByteArray block = identity();
    model.setCCAP_KDIM_GREENCURVE(block);
    // Hands the model its own block back, which must neither lose nor change it.
    model.setCCAP_KDIM_GREENCURVE(model.ccap_KDIM_GREENCURVE());
    // The same address as the caller's array proves the shared storage. It has to be checked
    // before block is cleared, since that ends the sharing.
    EXPECT_EQ(model.ccap_KDIM_GREENCURVE()->constData(), block.constData());
    // Clearing the caller's array drops only its own reference, so the model's bytes stay as they
    // were.
    block.clear();
    EXPECT_EQ(model.ccap_KDIM_GREENCURVE(), identity());
}

}  // namespace
