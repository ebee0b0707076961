// The output setting model: language defaults, slots, the file-name rule, clearing,
// copying and the stored form.
#include <gtest/gtest.h>

#include "ModelTestEnv.h"
#include "PelFuncSettingMdl.h"

namespace {

// Checks a model that holds output settings in four numbered slots, plus a few printing and
// application values shared by the whole model. A test first sets the faked surroundings it needs
// (locale, printer, clock, localized strings), because the expected defaults follow them, and then
// builds a model or loads one from a dictionary. Results are read through the getters, or by
// comparing whole stored dictionaries, which also shows a change in a slot the test did not mean
// to touch.
class FuncSettingMdlTest : public ModelEnvTest {};

// One user language with the date order and OCR language it must give. The locale must not be
// null, since PrintTo and the test-name function both read its first character; an empty string is
// the case without a language.
struct LanguageCase {
    const char* locale;
    int dateOrder;
    int ocrLanguage;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct; without it a failure would show the struct's raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << (*c.locale ? c.locale : "no language");
}

class FuncLanguageDefaultsTest : public FuncSettingMdlTest,
                                 public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FuncLanguageDefaultsTest, DateOrderAndOcrLanguageFollowTheUserLanguage)
{
    env.locale = QLatin1String(GetParam().locale);
    EXPECT_EQ(PelFuncSettingMdl::defaultOCRLangType(), GetParam().ocrLanguage);
    EXPECT_EQ(PelFuncSettingMdl::defaultDateTimeType(), GetParam().dateOrder);
    PelFuncSettingMdl model;
    // The static defaults must also reach each slot of a newly built model, not just the two
    // functions above.
    for (int slot = 0; slot < PelFuncSettingMdl::sFuncIndexSum(); ++slot) {
        EXPECT_EQ(model.dateTimeType(slot), GetParam().dateOrder);
        EXPECT_EQ(model.ff_OCRLangType(slot), GetParam().ocrLanguage);
    }
}

// The date orders are 0 for year first, 1 for month first, 2 for day first and 3 for the localized
// form, which only Japanese gets here. "ru", Swedish and the empty locale share the pair 2, 2,
// while Korean pairs year first with the same OCR language as English.
INSTANTIATE_TEST_SUITE_P(
    Languages, FuncLanguageDefaultsTest,
    ::testing::Values(LanguageCase{"English", 1, 2}, LanguageCase{"Japanese", 3, 0},
                      LanguageCase{"Korean", 0, 2}, LanguageCase{"ru", 2, 2},
                      LanguageCase{"zh_CN", 0, 8}, LanguageCase{"zh_TW", 0, 9},
                      LanguageCase{"Spanish", 2, 3}, LanguageCase{"French", 2, 4},
                      LanguageCase{"German", 2, 5}, LanguageCase{"Italian", 2, 6},
                      LanguageCase{"Dutch", 2, 7}, LanguageCase{"pt", 2, 10},
                      LanguageCase{"tr", 2, 11}, LanguageCase{"Swedish", 2, 2},
                      LanguageCase{"", 2, 2}),
    [](const auto& info) {
        // GoogleTest refuses an empty parameter name, so the case without a language needs a word
        // of its own.
        return std::string(*info.param.locale ? info.param.locale : "None");
    });

TEST_F(FuncSettingMdlTest, NewModelDefaults)
{
    env.printer = QStringLiteral("Office");
    env.printInfo = QVariantMap{{QStringLiteral("PaperName"), QStringLiteral("A4")}};
    PelFuncSettingMdl m;
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(m.partFileName(slot), QString());
        EXPECT_TRUE(m.isUseFNSetting(slot));
        // A missing optional does not equal QString(), so this proves that the name is present and
        // empty. A name that was never given and one set to std::nullopt are different states.
        EXPECT_EQ(m.freeFileName(slot, false), QString());
        EXPECT_TRUE(m.isAddDateTime(slot));
        EXPECT_FALSE(m.isAddNumber(slot));
        EXPECT_EQ(m.digitType(slot), 2);
        EXPECT_EQ(m.startNum(slot), 1);
        EXPECT_EQ(m.fileFormatType(slot), 0);
        EXPECT_EQ(m.ff_MultiType_PDF(slot), 0);
        EXPECT_EQ(m.multiPageNum_PDF(slot), 1);
        EXPECT_EQ(m.compRate_PDF(slot), 3);
        EXPECT_EQ(m.ff_CompType(slot), 0);
        EXPECT_TRUE(m.isAddOCR(slot));
        EXPECT_EQ(m.ff_MultiType_TIFF(slot), 0);
        EXPECT_EQ(m.multiPageNum_TIFF(slot), 1);
        EXPECT_EQ(m.compRate_JPEG(slot), 3);
        EXPECT_EQ(m.saveType(slot), 0);
        EXPECT_EQ(m.fileSavePath(slot), env.pictures);
    }
    EXPECT_EQ(m.printerName(), QStringLiteral("Office"));
    EXPECT_EQ(m.printInfoDict(), env.printInfo);
    EXPECT_EQ(m.printLayoutType(), 1);
    EXPECT_EQ(m.sendAppType(), 1);
    EXPECT_EQ(m.applicationName(), QString());
    EXPECT_FALSE(m.isLeaveFile());
}

TEST_F(FuncSettingMdlTest, NoPrinterAndNoPrintInformationLeaveThemOut)
{
    // The test sets neither a printer nor print information. The printer then reads as an empty
    // string, while the print information is a missing optional whose key is left out of the
    // stored form.
    PelFuncSettingMdl m;
    EXPECT_EQ(m.printerName(), QString());
    EXPECT_FALSE(m.printInfoDict().has_value());
    const QVariantMap d = m.funcMdlToDict();
    EXPECT_EQ(d.value(QStringLiteral("FncMdlPrinterNameKey")), QString());
    EXPECT_FALSE(d.contains(QStringLiteral("FncMdlPrintInfoDictKey")));
}

TEST_F(FuncSettingMdlTest, SlotOfEachFunctionType)
{
    // Type 2 has no slot, so the types above it sit one lower: type 3 uses slot 2 and type 4 uses
    // slot 3.
    const int expected[] = {0, 1, -1, 2, 3};
    for (int type = 0; type <= 4; ++type)
        EXPECT_EQ(PelFuncSettingMdl::fIndexByFType(type), expected[type]) << type;
    // Types outside 0 to 4 give the same -1 as type 2, so a caller cannot tell the two cases apart
    // by the result.
    EXPECT_EQ(PelFuncSettingMdl::fIndexByFType(-1), -1);
    EXPECT_EQ(PelFuncSettingMdl::fIndexByFType(5), -1);
    EXPECT_EQ(PelFuncSettingMdl::sFuncIndexSum(), 4);
}

TEST_F(FuncSettingMdlTest, SlotMinusOneReadsFactoryValuesAndIgnoresSetters)
{
    env.locale = QStringLiteral("Japanese");
    PelFuncSettingMdl m;
    // Comparing the whole stored form before and after catches a write that lands in some other
    // slot, which reading back slot -1 would miss.
    const QVariantMap before = m.funcMdlToDict();
    m.setPartFileName(QStringLiteral("x"), -1);
    m.setFileFormatType(2, -1);
    m.setMultiPageNum_PDF(50, -1);
    m.setFileSavePath(QStringLiteral("/tmp"), -1);
    m.setSaveType(3, 4);  // outside the four slots as well
    EXPECT_EQ(m.funcMdlToDict(), before);

    // Slot -1 reads fixed values rather than the language's. The date order shows this, as
    // Japanese would give 3; the OCR language does not, because 0 is also the Japanese default.
    // The save path still comes from the environment.
    EXPECT_EQ(m.dateTimeType(-1), 1);  // not the language's 3
    EXPECT_EQ(m.ff_OCRLangType(-1), 0);
    EXPECT_EQ(m.fileSavePath(-1), env.pictures);
    EXPECT_EQ(m.freeFileName(-1, true), QString());
    EXPECT_EQ(m.partFileName(-1), QString());
    EXPECT_TRUE(m.isUseFNSetting(-1));
    EXPECT_EQ(m.multiPageNum_TIFF(-1), 1);
}

struct PageCountCase {
    int given;
    int stored;
};

void PrintTo(const PageCountCase& c, std::ostream* os)
{
    *os << c.given << " gives " << c.stored;
}

class FuncPageCountTest : public FuncSettingMdlTest,
                          public ::testing::WithParamInterface<PageCountCase> {};

TEST_P(FuncPageCountTest, PagesPerFileStayWithinOneTo9999)
{
    PelFuncSettingMdl m;
    // The PDF and TIFF counts go into different slots, and the load below uses a third, so no
    // check can pass on a value left by another.
    m.setMultiPageNum_PDF(GetParam().given, 1);
    m.setMultiPageNum_TIFF(GetParam().given, 2);
    EXPECT_EQ(m.multiPageNum_PDF(1), GetParam().stored);
    EXPECT_EQ(m.multiPageNum_TIFF(2), GetParam().stored);
    // Loading goes through the same setters.
    QVariantMap d{{QStringLiteral("FncMdlMultiPageNum_PDFKey0"), GetParam().given}};
    EXPECT_EQ(PelFuncSettingMdl::initWithFuncMdlDict(d, false)->multiPageNum_PDF(0), GetParam().stored);
}

// Both limits are tested from each side: 0 and -7 rise to 1, 10000 and INT32_MAX drop to 9999, and
// 1 and 9999 stay. A page count out of range is clamped, unlike the other settings, which fall
// back to their default when loaded.
INSTANTIATE_TEST_SUITE_P(Clamp, FuncPageCountTest,
                         ::testing::Values(PageCountCase{0, 1}, PageCountCase{-7, 1},
                                           PageCountCase{1, 1}, PageCountCase{250, 250},
                                           PageCountCase{9999, 9999}, PageCountCase{10000, 9999},
                                           PageCountCase{INT32_MAX, 9999}));

// One set of inputs for the name rule and the file name it must build. digits is a type, one less
// than the width: 0 pads to one digit, 2 to three and 5 to six. name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct NameCase {
    const char* name;
    const char* part;
    bool addDate;
    int order;
    bool addNumber;
    int digits;
    int start;
    int format;
    bool ext;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.expected;
}

class FuncFileNameTest : public FuncSettingMdlTest,
                         public ::testing::WithParamInterface<NameCase> {};

TEST_P(FuncFileNameTest, RuleBuildsTheName)
{
    const NameCase& c = GetParam();
    // Day and month differ, so the orders can be told apart: 0405 with the month first, 0504 with
    // the day first.
    env.now = QDateTime(QDate(2013, 4, 5), QTime(9, 8, 7));
    // Only date order 3 uses these two patterns; the other orders write plain digits.
    env.strings[QStringLiteral("DateTime_Format_YYYYMMDD")] = QString::fromUtf8("%04d年%02d月%02d日");
    env.strings[QStringLiteral("DateTime_Format_HHMMSS")] = QString::fromUtf8("%02d時%02d分%02d秒");
    PelFuncSettingMdl m;
    const int slot = 2;
    m.setPartFileName(QString::fromUtf8(c.part), slot);
    m.setIsAddDateTime(c.addDate, slot);
    m.setDateTimeType(c.order, slot);
    m.setIsAddNumber(c.addNumber, slot);
    m.setDigitType(c.digits, slot);
    m.setStartNum(c.start, slot);
    m.setFileFormatType(c.format, slot);
    EXPECT_EQ(m.imgFileName(slot, c.ext), QString::fromUtf8(c.expected));
}

// In FullRuleTiff, " Invoice " loses its outer spaces, the date and time follow directly, then
// comes an underscore with 7 padded to 007, and last the extension. The underscore stays even when
// nothing stands before it, as in NumberOnly. The width is a minimum, so 42 with one digit stays
// 42. Values outside the known range still give a name: order 9 acts as year first, and format 5
// gets the JPEG extension.
INSTANTIATE_TEST_SUITE_P(
    Samples, FuncFileNameTest,
    ::testing::Values(
        NameCase{"FullRuleTiff", " Invoice ", true, 0, true, 2, 7, 1, true, "Invoice20130405090807_007.tiff"},
        NameCase{"NumberOnly", "", false, 0, true, 2, 7, 1, true, "_007.tiff"},
        NameCase{"NothingAtAll", "", false, 0, false, 2, 7, 1, false, ""},
        NameCase{"MonthDayYear", "Scan", true, 1, false, 2, 1, 0, true, "Scan04052013090807.pdf"},
        NameCase{"DayMonthYear", "Scan", true, 2, false, 2, 1, 2, true, "Scan05042013090807.jpg"},
        NameCase{"LocalizedForm", "", true, 3, false, 2, 1, 0, false, "2013年04月05日09時08分07秒"},
        NameCase{"TabsTrimmedSpacesOnly", "\t a b \t", false, 0, false, 2, 1, 0, false, "a b"},
        NameCase{"OneDigit", "p", false, 0, true, 0, 42, 0, false, "p_42"},
        NameCase{"SixDigits", "p", false, 0, true, 5, 42, 5, true, "p_000042.jpg"},
        NameCase{"OrderNeverStored", "", true, 9, false, 2, 1, 0, false, "20130405090807"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FuncSettingMdlTest, DamagedLocalizedDateFormatFallsBackToDigits)
{
    // Both patterns would break a printf-style call with three integers: the first has %s where a
    // number is passed, and the second asks for four values. They have to be checked before use,
    // and the name then falls back to year-first digits.
    env.strings[QStringLiteral("DateTime_Format_YYYYMMDD")] = QStringLiteral("%04d/%s/%d");
    env.strings[QStringLiteral("DateTime_Format_HHMMSS")] = QStringLiteral("%d:%d:%d:%d");
    PelFuncSettingMdl m;
    m.setDateTimeType(3, 0);
    // This test does not set the clock, so it relies on the environment starting at 2013-04-05
    // 09:08:07.
    EXPECT_EQ(m.imgFileName(0, false), QStringLiteral("20130405090807"));
}

TEST_F(FuncSettingMdlTest, FreeNameGetsTheFormatExtension)
{
    PelFuncSettingMdl m;
    m.setFreeFileName(QStringLiteral("minutes"), 1);
    m.setFileFormatType(1, 1);
    EXPECT_EQ(m.freeFileName(1, true), QStringLiteral("minutes.tiff"));
    EXPECT_EQ(m.freeFileName(1, false), QStringLiteral("minutes"));
    EXPECT_EQ(m.freeFileName(0, true), QString());  // empty names get no extension
    // A missing name stays missing even when the extension is asked for, while realFreeFileName
    // turns it into an empty string.
    m.setFreeFileName(std::nullopt, 3);
    EXPECT_FALSE(m.freeFileName(3, true).has_value());
    EXPECT_EQ(m.realFreeFileName(3), QString());
}

TEST_F(FuncSettingMdlTest, ClearForPrintResetsEverySlotAndKeepsPrinting)
{
    env.printer = QStringLiteral("Office");
    PelFuncSettingMdl m;
    // Each slot gets values that differ from the defaults, so a slot that was not reset shows up
    // below.
    for (int slot = 0; slot < 4; ++slot) {
        m.setPartFileName(QStringLiteral("p"), slot);
        m.setFileFormatType(2, slot);
        m.setSaveType(3, slot);
        m.setFileSavePath(QStringLiteral("/data"), slot);
    }
    m.setPrinterName(QStringLiteral("Lab"));
    m.setPrintLayoutType(0);
    m.setSendAppType(0);
    m.setApplicationName(QStringLiteral("/opt/viewer"));
    m.setIsLeaveFile(true);

    m.clearExceptTargetFunc(PelFuncSettingMdl::FuncPrint);

    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(m.partFileName(slot), QString());
        EXPECT_EQ(m.fileFormatType(slot), 0);
        EXPECT_EQ(m.saveType(slot), 0);
        EXPECT_EQ(m.fileSavePath(slot), env.pictures);
    }
    // "Lab" is the stored printer and "Office" the environment's, so this tells a kept value from
    // one read afresh. The application and leave-file values do not belong to printing and go back
    // to their defaults.
    EXPECT_EQ(m.printerName(), QStringLiteral("Lab"));
    EXPECT_EQ(m.printLayoutType(), 0);
    EXPECT_EQ(m.sendAppType(), 1);
    EXPECT_EQ(m.applicationName(), QString());
    EXPECT_FALSE(m.isLeaveFile());
}

TEST_F(FuncSettingMdlTest, ClearForMailKeepsTheMailSlotsFormatOptions)
{
    env.printer = QStringLiteral("Office");
    PelFuncSettingMdl m;
    const int mail = 1;
    // The values set for the mail slot all differ from the defaults, so the checks after clearing
    // can tell what was kept from what was reset.
    m.setFileFormatType(PelFuncSettingMdl::FormatJPEG, mail);
    m.setCompRate_JPEG(1, mail);
    m.setFF_MultiType_PDF(1, mail);
    m.setMultiPageNum_PDF(20, mail);
    m.setIsAddOCR(false, mail);
    m.setFF_MultiType_TIFF(1, mail);
    m.setMultiPageNum_TIFF(5, mail);
    m.setPartFileName(QStringLiteral("mailed"), mail);
    m.setSaveType(3, mail);
    m.setFileSavePath(QStringLiteral("/data"), mail);
    m.setPartFileName(QStringLiteral("saved"), 0);
    m.setPrinterName(QStringLiteral("Lab"));
    m.setIsLeaveFile(true);

    m.clearExceptTargetFunc(PelFuncSettingMdl::FuncMail);

    // With JPEG chosen, the format, its compression rate and the name part survive. The PDF and
    // TIFF options, OCR, save type and folder return to their defaults, although they belong to
    // the same slot.
    EXPECT_EQ(m.compRate_JPEG(mail), 1);
    EXPECT_EQ(m.fileFormatType(mail), PelFuncSettingMdl::FormatJPEG);
    EXPECT_EQ(m.partFileName(mail), QStringLiteral("mailed"));
    EXPECT_EQ(m.ff_MultiType_PDF(mail), 0);
    EXPECT_EQ(m.multiPageNum_PDF(mail), 1);
    EXPECT_TRUE(m.isAddOCR(mail));
    EXPECT_EQ(m.ff_MultiType_TIFF(mail), 0);
    EXPECT_EQ(m.multiPageNum_TIFF(mail), 1);
    EXPECT_EQ(m.saveType(mail), 0);
    EXPECT_EQ(m.fileSavePath(mail), env.pictures);
    // Slot 0 is not the mail slot and is reset. The printer goes back to the environment's
    // "Office", the opposite of clearing for print.
    EXPECT_EQ(m.partFileName(0), QString());
    EXPECT_EQ(m.printerName(), QStringLiteral("Office"));
    EXPECT_FALSE(m.isLeaveFile());
}

TEST_F(FuncSettingMdlTest, StoredFormHasTwentyEntriesPerSlotAndNoFullName)
{
    PelFuncSettingMdl m;
    m.setImgFileName(QStringLiteral("shown.pdf"), 0);
    const QVariantMap d = m.funcMdlToDict();
    for (int slot = 0; slot < 4; ++slot) {
        const QString suffix = QString::number(slot);
        int entries = 0;
        // A key belongs to a slot when it ends in that slot's number; the shared keys have no
        // number at the end.
        for (auto it = d.constBegin(); it != d.constEnd(); ++it)
            entries += it.key().endsWith(suffix) ? 1 : 0;
        EXPECT_EQ(entries, 20) << slot;
    }
    // Four slots of twenty entries make 80, and the shared values add 5. The print dictionary is
    // not among them, because this model has no print information.
    EXPECT_EQ(d.size(), 80 + 5);
    EXPECT_TRUE(d.contains(QStringLiteral("FncMdlPartFileNameKey0")));
    for (const QVariant& v : d)
        EXPECT_NE(v, QVariant(QStringLiteral("shown.pdf")));

    m.setFreeFileName(std::nullopt, 2);
    m.setFileSavePath(std::nullopt, 2);
    const QVariantMap partial = m.funcMdlToDict();
    // A missing string is left out of the stored form rather than written as an empty one.
    EXPECT_FALSE(partial.contains(QStringLiteral("FncMdlFreeFileNameKey2")));
    EXPECT_FALSE(partial.contains(QStringLiteral("FncMdlFileSavePathKey2")));
}

TEST_F(FuncSettingMdlTest, StoredFormRoundTrips)
{
    env.printer = QStringLiteral("Office");
    PelFuncSettingMdl m;
    // Many values depend on the slot number, so entries swapped between slots would not compare
    // equal. They must also stay in the range that loading accepts: the date order runs 0, 1, 2, 0
    // and avoids 3, which loads only under Japanese, and the OCR language runs from 11 down to 8.
    for (int slot = 0; slot < 4; ++slot) {
        m.setPartFileName(QStringLiteral("part%1").arg(slot), slot);
        m.setIsUseFNSetting(slot % 2 == 0, slot);
        m.setFreeFileName(QStringLiteral("free%1").arg(slot), slot);
        m.setIsAddDateTime(false, slot);
        m.setDateTimeType(slot % 3, slot);
        m.setIsAddNumber(true, slot);
        m.setDigitType(slot + 1, slot);
        m.setStartNum(100 + slot, slot);
        m.setFileFormatType(slot % 3, slot);
        m.setFF_MultiType_PDF(1, slot);
        m.setMultiPageNum_PDF(10 + slot, slot);
        m.setCompRate_PDF(4, slot);
        m.setFF_CompType(1, slot);
        m.setIsAddOCR(false, slot);
        m.setFF_OCRLangType(11 - slot, slot);
        m.setFF_MultiType_TIFF(1, slot);
        m.setMultiPageNum_TIFF(30 + slot, slot);
        m.setCompRate_JPEG(2, slot);
        m.setSaveType(3, slot);
        m.setFileSavePath(QStringLiteral("/data/%1").arg(slot), slot);
    }
    m.setPrinterName(QStringLiteral("Lab"));
    // The print information must be set for the copy to match below, because copying a model
    // without any gives the copy an empty dictionary.
    m.setPrintInfoDict(QVariantMap{{QStringLiteral("Copies"), 2}});
    m.setPrintLayoutType(0);
    m.setSendAppType(0);
    m.setApplicationName(QStringLiteral("/usr/share/applications/viewer.desktop"));
    m.setIsLeaveFile(true);

    const QVariantMap stored = m.funcMdlToDict();
    const auto loaded = PelFuncSettingMdl::initWithFuncMdlDict(stored, false);
    EXPECT_EQ(loaded->funcMdlToDict(), stored);
    EXPECT_EQ(loaded->copy()->funcMdlToDict(), stored);
}

TEST_F(FuncSettingMdlTest, LocalizedDateOrderLoadsOnlyUnderJapanese)
{
    QVariantMap d{{QStringLiteral("FncMdlDateTimeTypeKey0"), 3}};
    env.locale = QStringLiteral("English");
    // A refused 3 becomes 0, year first, and not the English default of 1.
    EXPECT_EQ(PelFuncSettingMdl::initWithFuncMdlDict(d, false)->dateTimeType(0), 0);
    env.locale = QStringLiteral("Japanese");
    EXPECT_EQ(PelFuncSettingMdl::initWithFuncMdlDict(d, false)->dateTimeType(0), 3);
}

TEST_F(FuncSettingMdlTest, BlankJobKeepsLanguageDefaultsAndPrinter)
{
    env.locale = QStringLiteral("German");
    env.printer = QStringLiteral("Office");
    const QVariantMap d{{QStringLiteral("FncMdlDateTimeTypeKey1"), 1},
                        {QStringLiteral("FncMdlFF_OCRLangTypeKey1"), 8},
                        {QStringLiteral("FncMdlPrinterNameKey"), QStringLiteral("Old")},
                        {QStringLiteral("FncMdlStartNumKey1"), 12}};
    // With the blank flag set, the date order, OCR language and printer in the dictionary are
    // ignored in favour of the German defaults and the current printer. Other entries, such as the
    // start number 12, still load.
    const auto blank = PelFuncSettingMdl::initWithFuncMdlDict(d, true);
    EXPECT_EQ(blank->dateTimeType(1), 2);
    EXPECT_EQ(blank->ff_OCRLangType(1), 5);
    EXPECT_EQ(blank->printerName(), QStringLiteral("Office"));
    EXPECT_EQ(blank->startNum(1), 12);

    // The same dictionary without the flag shows that those three entries are valid in themselves.
    const auto kept = PelFuncSettingMdl::initWithFuncMdlDict(d, false);
    EXPECT_EQ(kept->dateTimeType(1), 1);
    EXPECT_EQ(kept->ff_OCRLangType(1), 8);
    EXPECT_EQ(kept->printerName(), QStringLiteral("Old"));
}

TEST_F(FuncSettingMdlTest, WrongTypedOrOutOfRangeValuesKeepDefaults)
{
    // Each entry has either the wrong type or a value out of range. Types must match exactly: the
    // text "9" is not read as a number, nor a byte array as a path, nor 0 and 1 as booleans. Those
    // two integers are the opposite of their defaults, so a silent conversion would show.
    const QVariantMap d{
        {QStringLiteral("FncMdlPartFileNameKey0"), 5},
        {QStringLiteral("FncMdlIsUseFNSettingKey0"), 0},
        {QStringLiteral("FncMdlDateTimeTypeKey0"), 4},
        {QStringLiteral("FncMdlDigitTypeKey0"), 6},
        {QStringLiteral("FncMdlStartNumKey0"), 0},
        {QStringLiteral("FncMdlFileFormatTypeKey0"), 3},
        {QStringLiteral("FncMdlCompRate_PDFKey0"), 0},
        {QStringLiteral("FncMdlFF_OCRLangTypeKey0"), 12},
        {QStringLiteral("FncMdlSaveTypeKey0"), -1},
        {QStringLiteral("FncMdlFileSavePathKey0"), QByteArray("/x")},
        {QStringLiteral("FncMdlMultiPageNum_TIFFKey0"), QStringLiteral("9")},
        {QStringLiteral("FncMdlPrintInfoDictKey"), QStringLiteral("none")},
        {QStringLiteral("FncMdlSendAppTypeKey"), 3},
        {QStringLiteral("FncMdlIsLeaveFileKey"), 1},
    };
    PelFuncSettingMdl fresh;
    // Comparing with a new model covers all entries at once. The null dictionary below must give
    // the same defaults.
    EXPECT_EQ(PelFuncSettingMdl::initWithFuncMdlDict(d, false)->funcMdlToDict(), fresh.funcMdlToDict());
    EXPECT_EQ(PelFuncSettingMdl::initWithFuncMdlDict(nullptr, false)->funcMdlToDict(),
              fresh.funcMdlToDict());
}

TEST_F(FuncSettingMdlTest, CopyGivesAnEmptyPrintDictionaryWhenTheSourceHasNone)
{
    PelFuncSettingMdl m;
    ASSERT_FALSE(m.printInfoDict().has_value());
    const auto copy = m.copy();
    // The copy is not an exact one here: missing print information turns into a dictionary that is
    // present but empty.
    ASSERT_TRUE(copy->printInfoDict().has_value());
    EXPECT_TRUE(copy->printInfoDict()->isEmpty());
}

TEST_F(FuncSettingMdlTest, CopyKeepsDefaultsForStringsTheSourceLacks)
{
    PelFuncSettingMdl m;
    m.setPartFileName(std::nullopt, 0);
    m.setFileSavePath(std::nullopt, 1);
    m.setApplicationName(std::nullopt);
    const auto copy = m.copy();
    EXPECT_EQ(copy->partFileName(0), QString());
    // A missing string is not carried over; the copy keeps what a new model starts with, so the
    // folder is the pictures folder again and not missing.
    EXPECT_EQ(copy->fileSavePath(1), env.pictures);
    EXPECT_EQ(copy->applicationName(), QString());
}

TEST_F(FuncSettingMdlTest, CopyOneSlotBetweenModels)
{
    PelFuncSettingMdl src;
    PelFuncSettingMdl dst;
    const int app = 2;
    src.setPartFileName(QStringLiteral("photos"), app);
    src.setFileFormatType(2, app);
    src.setMultiPageNum_TIFF(8, app);
    src.setFileSavePath(QStringLiteral("/data"), app);
    src.setSendAppType(0);
    src.setApplicationName(QStringLiteral("/opt/app"));
    src.setIsLeaveFile(true);
    // Slot 0 gets a value of its own, so the check on dst shows that only the requested slot is
    // copied.
    src.setPartFileName(QStringLiteral("other"), 0);

    PelFuncSettingMdl::copydataByFIndex(&src, &dst, app);
    EXPECT_EQ(dst.partFileName(app), QStringLiteral("photos"));
    EXPECT_EQ(dst.fileFormatType(app), 2);
    EXPECT_EQ(dst.multiPageNum_TIFF(app), 8);
    EXPECT_EQ(dst.fileSavePath(app), QStringLiteral("/data"));
    // Slot 2 also brings the application choice and path, although these are stored once for the
    // model and not per slot.
    EXPECT_EQ(dst.sendAppType(), 0);
    EXPECT_EQ(dst.applicationName(), QStringLiteral("/opt/app"));
    EXPECT_FALSE(dst.isLeaveFile());  // only the plug-in slot carries it
    EXPECT_EQ(dst.partFileName(0), QString());

    PelFuncSettingMdl::copydataByFIndex(&src, &dst, 3);
    EXPECT_TRUE(dst.isLeaveFile());
    // A null model on either side must be accepted as nothing to do; reaching the end without a
    // crash is the whole check.
    PelFuncSettingMdl::copydataByFIndex(nullptr, &dst, 0);
    PelFuncSettingMdl::copydataByFIndex(&src, nullptr, 0);
}

}  // namespace
