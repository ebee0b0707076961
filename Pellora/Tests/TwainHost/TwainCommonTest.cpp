// Identity recognition, first-failure bookkeeping, and TW_FIX32 and length-prefixed string
// conversions.
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KD_TWAINCommon.h"
#include "KdTestEnv.h"

namespace {

// Zeroes the struct first, so a half that the conversion failed to write would show up as 0 in the
// comparisons.
TW_FIX32 fix(float v) {
    TW_FIX32 f{};
    KD_TWAINCommon::floatToFix32(&f, v);
    return f;
}

TEST(TwainCommonFix32, FromFloat) {
    struct Case {
        float value;
        TW_INT16 whole;
        TW_UINT16 frac;
    };
    // The value is Whole + Frac/65536 with Frac unsigned, so 200.5 is 200 and 32768. A negative
    // value takes the next lower whole: -1.5 is -98304 units, and adding 0.5 and cutting toward
    // zero gives -98303, which is -2 * 65536 + 32769.
    const Case cases[] = {{300.0f, 300, 0}, {0.5f, 0, 32768}, {-1.5f, -2, 32769}, {200.5f, 200, 32768}, {0.0f, 0, 0}};
    for (const Case& c : cases) {
        const TW_FIX32 f = fix(c.value);
        EXPECT_EQ(f.Whole, c.whole) << c.value;
        EXPECT_EQ(f.Frac, c.frac) << c.value;
    }
}

TEST(TwainCommonFix32, ToFloat) {
    TW_FIX32 f{200, 32768};
    EXPECT_FLOAT_EQ(KD_TWAINCommon::fix32ToFloat(&f), 200.5f);
    // These values have exact binary fractions, so the round trip must give them back unchanged.
    // The cast makes the temporary addressable, and it lives until the end of the full expression.
    for (float v : {300.0f, 0.5f, 75.25f})
        EXPECT_FLOAT_EQ(KD_TWAINCommon::fix32ToFloat(&static_cast<const TW_FIX32&>(fix(v))), v);
    // -1.5 is stored as Whole -2 plus 32769/65536, a hair above -1.5.
    const TW_FIX32 negative = fix(-1.5f);
    // The stored value is -98303/65536, exactly one unit away from -1.5, and EXPECT_NEAR accepts a
    // difference equal to its tolerance.
    EXPECT_NEAR(KD_TWAINCommon::fix32ToFloat(&negative), -1.5f, 1.0f / 65536.0f);
}

TEST(TwainCommonResult, FirstFailureIsKept) {
    TW_INT16 result = 0;
    bool success = true;
    // Code 1 clears the flag and fills the word, the following 0 restores neither, and 7 finds the
    // word taken.
    for (TW_UINT16 code : {0, 1, 0, 7}) KD_TWAINCommon::setResult(code, &result, &success);
    EXPECT_FALSE(success);
    EXPECT_EQ(result, 1);

    // A word that already holds a code keeps it.
    result = 4;
    success = true;
    KD_TWAINCommon::setResult(9, &result, &success);
    EXPECT_FALSE(success);
    EXPECT_EQ(result, 4);

    result = 0;
    success = true;
    KD_TWAINCommon::setResult(0, &result, &success);
    EXPECT_TRUE(success);
    EXPECT_EQ(result, 0);
    // The result word is optional; with a null pointer the flag alone reports the failure.
    KD_TWAINCommon::setResult(3, nullptr, &success);
    EXPECT_FALSE(success);
}

TEST(TwainCommonStrings, Str32TravelsAsCharacters) {
    TW_STR32 s;
    // The fill makes any byte that the conversion leaves unwritten visible.
    std::memset(s, 0x7F, sizeof(s));
    // Empty data must zero all 34 bytes, and a zero length reads back as no value rather than as
    // an empty array.
    KD_TWAINCommon::str32FromNSData(&s, QByteArray());
    EXPECT_EQ(QByteArray(s, sizeof(s)), QByteArray(34, '\0'));
    EXPECT_FALSE(KD_TWAINCommon::nsDataFromStr32(&s).has_value());

    // A TW_STR32 has 34 bytes, one for the length and 33 for characters, so 40 characters are cut
    // to 33.
    const QByteArray forty(40, 'a');
    KD_TWAINCommon::str32FromNSData(&s, forty);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), 33);
    EXPECT_EQ(QByteArray(s + 1, 33), QByteArray(33, 'a'));
    EXPECT_EQ(KD_TWAINCommon::nsDataFromStr32(&s), QByteArray(33, 'a'));

    KD_TWAINCommon::str32FromNSData(&s, QByteArray("A4"));
    // The fourth byte held an 'a' from the previous copy, so its zero shows that the rest is
    // cleared. The literal is split because \x would otherwise take A and 4 as further hex digits.
    EXPECT_EQ(QByteArray(s, 4), QByteArray("\x02" "A4\0", 4));
    EXPECT_EQ(KD_TWAINCommon::nsDataFromStr32(&s), QByteArray("A4"));
}

TEST(TwainCommonStrings, Str64AndStr255TravelAsWholeBuffers) {
    TW_STR64 s64;
    // Six bytes plus 60 zeros make the full 66; the leading 5 is plain data here, neither added
    // nor interpreted by the conversion.
    const QByteArray whole64 = QByteArray("\x05hello") + QByteArray(60, '\0');
    KD_TWAINCommon::str64FromNSData(&s64, whole64);
    EXPECT_EQ(KD_TWAINCommon::nsDataFromStr64(&s64), whole64);
    KD_TWAINCommon::str64FromNSData(&s64, QByteArray(100, 'z'));
    EXPECT_EQ(KD_TWAINCommon::nsDataFromStr64(&s64), QByteArray(66, 'z'));
    KD_TWAINCommon::str64FromNSData(&s64, QByteArray("ab"));
    // Two bytes are followed by 64 zeros, so nothing of the earlier 'z' fill survives.
    EXPECT_EQ(KD_TWAINCommon::nsDataFromStr64(&s64), QByteArray("ab") + QByteArray(64, '\0')) << "no length byte added";

    TW_STR255 s255;
    QByteArray whole255(256, '\0');
    // Each byte value occurs once, from 255 down to 0, so a shifted or shortened copy cannot
    // compare equal.
    for (int i = 0; i < 256; ++i) whole255[i] = static_cast<char>(255 - i);
    KD_TWAINCommon::str255FromNSData(&s255, whole255);
    EXPECT_EQ(KD_TWAINCommon::nsDataFromStr255(&s255), whole255);
}

TEST(TwainCommonStrings, Str64FromStringCountsCodeUnits) {
    TW_STR64 s;
    KD_TWAINCommon::str64FromNSStr(&s, QStringLiteral("Ab\u00E9"));
    EXPECT_EQ(static_cast<unsigned char>(s[0]), 3);
    char16_t units[3];
    // The units start at the odd offset 1, so they are copied out rather than read through a
    // char16_t pointer.
    std::memcpy(units, s + 1, sizeof(units));
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[2], u'\u00E9');
    EXPECT_EQ(KD_TWAINCommon::nsStrFromStr64(&s), QStringLiteral("Ab\u00E9"));

    // After the length byte 65 bytes remain, room for 32 two-byte units, so 40 characters are cut
    // to 32.
    KD_TWAINCommon::str64FromNSStr(&s, QString(40, QLatin1Char('x')));
    EXPECT_EQ(static_cast<unsigned char>(s[0]), 32);
    EXPECT_EQ(KD_TWAINCommon::nsStrFromStr64(&s), QString(32, QLatin1Char('x')));

    KD_TWAINCommon::str64FromNSStr(&s, QString());
    EXPECT_FALSE(KD_TWAINCommon::nsStrFromStr64(&s).has_value());
    s[0] = static_cast<char>(200);  // a corrupt length is cut to what the buffer holds
    EXPECT_EQ(KD_TWAINCommon::nsStrFromStr64(&s)->size(), 32);
}

TEST(TwainCommonStrings, PstrcopyStopsAtTheDestination) {
    TW_STR32 source{};
    kd::twain::setPString(source, "Kesto");
    TW_STR32 destination;
    std::memset(destination, 0x7F, sizeof(destination));
    pstrcopy(destination, source);
    EXPECT_EQ(kd::twain::pstring(destination), "Kesto");
    // The length byte and five letters fill bytes 0 to 5, which makes byte 6 the first that must
    // keep its fill.
    EXPECT_EQ(destination[6], 0x7F) << "only the length byte and the characters are copied";

    char longSource[256];
    // The source claims 200 characters, but the 34-byte destination takes 33, and its length byte
    // must say so.
    longSource[0] = static_cast<char>(200);
    std::memset(longSource + 1, 'q', 255);
    pstrcopy(destination, longSource);
    EXPECT_EQ(static_cast<unsigned char>(destination[0]), 33);
}

// Writes an Info.plist into the private test home once for the suite and makes that folder the
// main bundle, so the expected identity comes from these keys and not from an installed program.
class TwainCommonIdentity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString bundle = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/twain-host/Pellora");
        QDir().mkpath(bundle + QStringLiteral("/Resources"));
        kd::PropertyList::writeDictionary(bundle + QStringLiteral("/Info.plist"),
                                          {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.kestoElectronics.Pellora")},
                                           {QStringLiteral("KDDSManufacturer"), QStringLiteral("Kesto Electronics")},
                                           {QStringLiteral("KDDSProductFamily"), QStringLiteral("Kesto")},
                                           {QStringLiteral("KDDSProductName"), QStringLiteral("T20")}});
        kd::Bundle::setMainBundlePath(bundle);
    }
    static TW_IDENTITY identity(const char* manufacturer, const char* family, const char* product) {
        TW_IDENTITY id{};
        kd::twain::setPString(id.Manufacturer, manufacturer);
        kd::twain::setPString(id.ProductFamily, family);
        kd::twain::setPString(id.ProductName, product);
        return id;
    }
};

TEST_F(TwainCommonIdentity, MatchesTheInfoPlistKeys) {
    struct Case {
        const char* name;
        TW_IDENTITY id;
        bool ours;
    };
    // All three strings must match in full and in case: an empty family is no wildcard, and "T2"
    // does not pass as the start of "T20".
    const Case cases[] = {
        {"all match", identity("Kesto Electronics", "Kesto", "T20"), true},
        {"empty family", identity("Kesto Electronics", "", "T20"), false},
        {"other product", identity("Kesto Electronics", "Kesto", "T21"), false},
        {"prefix only", identity("Kesto Electronics", "Kesto", "T2"), false},
        {"case differs", identity("kesto electronics", "Kesto", "T20"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(KD_TWAINCommon::isKDDS_Identity(&c.id), c.ours) << c.name;
    // A null identity is a valid argument and counts as not ours.
    EXPECT_FALSE(KD_TWAINCommon::isKDDS_Identity(nullptr));
}

}  // namespace
