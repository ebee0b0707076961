// The file-name rule panel: filling from the job, the sample name, the start-number and
// prefix rules while typing, validation on OK, and what OK and Cancel write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "KdHUDWindow.h"
#include "PrefsFixture.h"

namespace {

// Drives the shared file-name panel without a real user: a test puts a rule into slot 0 of the
// job's model, opens the panel, changes controls by tag, calls the matching action and compares
// the sample label or the model. Setting a control from code is followed by the controller call
// that a click or key press would have caused. Closing with 1 means OK and with 0 means Cancel.
// The controller is one shared object, so a value left in its controls must be replaced by the
// next opening. Expected dates rely on the fixture's clock standing at 14:07:09 on 5 March 2024.
class FileNamePanel : public PrefsTest {
protected:
    // The date-order pop-up offers only the rows its strings table names: a main bundle
    // with the three orders every language has.
    void SetUp() override {
        PrefsTest::SetUp();
        const QString lproj = bundle.path() + QStringLiteral("/Resources/en.lproj");
        QDir().mkpath(lproj);
        kd::PropertyList::writeDictionary(bundle.path() + QStringLiteral("/Info.plist"),
                                          {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.prefs")}});
        QFile strings(lproj + QStringLiteral("/Localizable.strings"));
        ASSERT_TRUE(strings.open(QIODevice::WriteOnly));
        strings.write("\"DateTime_YYYYMMDD\" = \"YMD\";\n\"DateTime_MMDDYYYY\" = \"MDY\";\n"
                      "\"DateTime_DDMMYYYY\" = \"DMY\";\n");
        strings.close();
        // Set after both files are complete, so that whoever reads the main bundle finds the
        // identifier and the strings table together.
        kd::Bundle::setMainBundlePath(bundle.path());
    }
    void TearDown() override {
        PrefsTest::TearDown();
        // The bundle path is set through a static call and outlives the test, while the temporary
        // directory is deleted with the fixture; the path is therefore dropped here.
        kd::Bundle::setMainBundlePath(QString());
    }
    QTemporaryDir bundle;
    PelFileNameSettingCntlr* c() { return PelFileNameSettingCntlr::sharedFileNameSettingCntlr(); }
    QLineEdit* field(int tag) { return qobject_cast<QLineEdit*>(c()->item(tag)); }
    QComboBox* popUp(int tag) { return qobject_cast<QComboBox*>(c()->item(tag)); }
    PelRadioMatrix* matrix(int tag) { return dynamic_cast<PelRadioMatrix*>(c()->item(tag)); }
    QString sample() { return qobject_cast<QLabel*>(c()->item(1801))->text(); }
    // What the field editor does when the user types a whole new text.
    void type(int tag, const QString& text) {
        // QLineEdit::setText replaces the whole text and does not emit textEdited, so the
        // controller's change handler is called by hand on the next line.
        field(tag)->setText(text);
        c()->controlTextDidChange(field(tag));
    }
    void open() { c()->runModalFileNameSttngPnl(); }
};

// The values differ from each other on purpose, so that a control filled from the wrong setting
// shows up. In both matrices column 0 means on and column 1 means off.
TEST_F(FileNamePanel, OpeningFillsTheControlsFromTheJobsSlot) {
    auto m = funcMdl();
    m->setPartFileName(QStringLiteral("Scan"), 0);
    m->setIsAddDateTime(false, 0);
    m->setDateTimeType(2, 0);
    m->setIsAddNumber(true, 0);
    m->setDigitType(4, 0);
    m->setStartNum(42, 0);
    open();
    EXPECT_TRUE(c()->fileNameSettingPanel()->isVisible());
    EXPECT_EQ(field(1803)->text(), QStringLiteral("Scan"));
    EXPECT_EQ(matrix(1805)->selectedColumn(), 1);
    // The date order is filled in although the date is off; the pop-up is merely disabled.
    EXPECT_EQ(popUp(1806)->currentIndex(), 2);
    EXPECT_FALSE(popUp(1806)->isEnabled());
    EXPECT_EQ(matrix(1808)->selectedColumn(), 0);
    EXPECT_EQ(popUp(1809)->currentIndex(), 4);
    EXPECT_TRUE(field(1810)->isEnabled());
    EXPECT_EQ(field(1810)->text(), QStringLiteral("42"));
    // The digit type is a row, and row n stands for n + 1 digits: row 4 allows five characters
    // here and pads 42 to 00042 in the sample.
    EXPECT_EQ(dynamic_cast<KD_FTextField*>(field(1810))->inputFilter().validLength(), 5);
    EXPECT_EQ(sample(), QStringLiteral("Scan_00042.pdf"));
    // The sample has to agree with the name the model itself builds for the slot, not just with
    // the literal above.
    EXPECT_EQ(sample(), m->imgFileName(0, true));
}

// The date goes straight behind the prefix and the number follows an underscore. Row 0 of the date
// pop-up gives 20240305, row 1 gives 03052024, and the time 140709 follows in both cases.
TEST_F(FileNamePanel, SampleFollowsTheControlsWithDateNumberAndExtension) {
    funcMdl()->setFileFormatType(PelFuncSettingMdl::FormatPDF, 0);
    open();
    type(1803, QStringLiteral("Scan"));
    matrix(1805)->selectCellAtColumn(0);
    popUp(1806)->setCurrentIndex(0);
    matrix(1808)->selectCellAtColumn(0);
    popUp(1809)->setCurrentIndex(2);
    type(1810, QStringLiteral("1"));
    // The matrices and pop-ups were set from code. The sample expected after this call reflects
    // all of them, not just the number switch.
    c()->changeIsAddNum();
    EXPECT_EQ(sample(), QStringLiteral("Scan20240305140709_001.pdf"));
    popUp(1806)->setCurrentIndex(1);
    c()->changeDateTimeType();
    EXPECT_EQ(sample(), QStringLiteral("Scan03052024140709_001.pdf"));
    matrix(1805)->selectCellAtColumn(1);
    c()->changeIsAddDateTime();
    EXPECT_EQ(sample(), QStringLiteral("Scan_001.pdf"));
    EXPECT_FALSE(popUp(1806)->isEnabled());
}

TEST_F(FileNamePanel, ExtensionFollowsTheJobsFormat) {
    // The numbers are the job's format values, which do not follow the order of the rows; PDF is
    // 0.
    const struct { int format; const char* ext; } rows[] = {{1, ".tiff"}, {2, ".jpg"}, {0, ".pdf"}};
    for (const auto& r : rows) {
        funcMdl()->setFileFormatType(r.format, 0);
        funcMdl()->setPartFileName(QStringLiteral("a"), 0);
        funcMdl()->setIsAddDateTime(false, 0);
        open();
        EXPECT_EQ(sample(), QStringLiteral("a") + QLatin1String(r.ext)) << r.format;
        // Cancel closes the panel, so the next round opens it afresh and takes the new format from
        // the job.
        c()->closeFileNameSttngPnl(0);
    }
}

// Typing and the end of editing are treated differently. A zero is replaced at once because
// numbering starts at 1, but leading zeros stay while the user types, or 007 could not be entered
// digit by digit.
TEST_F(FileNamePanel, StartNumberIsClampedWhileTypingAndLosesLeadingZerosAtTheEnd) {
    funcMdl()->setIsAddNumber(true, 0);
    funcMdl()->setDigitType(2, 0);
    open();
    type(1810, QStringLiteral("0"));
    EXPECT_EQ(field(1810)->text(), QStringLiteral("1"));
    type(1810, QStringLiteral("007"));
    EXPECT_EQ(field(1810)->text(), QStringLiteral("007"));
    EXPECT_TRUE(sample().endsWith(QStringLiteral("_007.pdf")));
    c()->controlTextDidEndEditing(field(1810));
    EXPECT_EQ(field(1810)->text(), QStringLiteral("7"));
    // Stripping the zeros changes the field and not the name: 7 is padded to three digits again
    // for digit type 2.
    EXPECT_TRUE(sample().endsWith(QStringLiteral("_007.pdf")));
}

// Digit type 3 means four digits, so 1234 fits at first. Row 2 leaves three digits, whose largest
// value is 999, and the start number is cut to that rather than to its last digits.
TEST_F(FileNamePanel, FewerDigitsCutTheStartNumberToTheLargestValue) {
    funcMdl()->setIsAddNumber(true, 0);
    funcMdl()->setDigitType(3, 0);
    funcMdl()->setStartNum(1234, 0);
    open();
    popUp(1809)->setCurrentIndex(2);
    c()->changeDigitType();
    EXPECT_EQ(field(1810)->text(), QStringLiteral("999"));
    EXPECT_EQ(dynamic_cast<KD_FTextField*>(field(1810))->inputFilter().validLength(), 3);
    popUp(1809)->setCurrentIndex(5);
    c()->changeDigitType();
    // Going up to six digits does not bring 1234 back; the cut value is the one the field now
    // holds.
    EXPECT_EQ(field(1810)->text(), QStringLiteral("999"));
    // The argument is a count of digits and not a pop-up row: one digit gives 9, six give 999999.
    EXPECT_EQ(PelFileNameSettingCntlr::maxDigNum(1), 9);
    EXPECT_EQ(PelFileNameSettingCntlr::maxDigNum(6), 999999);
}

TEST_F(FileNamePanel, PastedPrefixIsCutTo32Characters) {
    open();
    type(1803, QString(40, QLatin1Char('x')));
    EXPECT_EQ(field(1803)->text(), QString(32, QLatin1Char('x')));
}

// A date alone makes a valid name, a number alone does not. The prefix is trimmed before it is
// checked, so " .a" counts as starting with a dot, and forbidden characters are refused with or
// without a date.
TEST_F(FileNamePanel, InvalidRulesAreRefusedWithTheirKeyAndThePanelStaysOpen) {
    const struct {
        const char* name;
        const char* prefix;
        bool date, number;
        const char* error;  // null: valid
    } rows[] = {
        {"nothing", "", false, false, "Err_NonFileName"},
        {"number only", "", false, true, "Err_NonFileNameOnlyNum"},
        {"date only", "", true, false, nullptr},
        {"trimmed dot", " .a", true, false, "Err_HeadCharDotFileName"},
        {"colon with date", "a:b", true, false, "Err_InValidFileName"},
        {"slash", "a/b", false, false, "Err_InValidFileName"},
        {"plain", "Scan", false, false, nullptr},
    };
    for (const auto& r : rows) {
        // Valid rows write their prefix into the job, so the slot is reset in each round;
        // otherwise the check for an untouched "Before" would depend on the row order.
        funcMdl()->setPartFileName(QStringLiteral("Before"), 0);
        open();
        type(1803, QString::fromUtf8(r.prefix));
        matrix(1805)->selectCellAtColumn(r.date ? 0 : 1);
        matrix(1808)->selectCellAtColumn(r.number ? 0 : 1);
        // The recorded alerts pile up over the rows, so each round compares with the count taken
        // just before OK.
        const int before = int(alerts.all().size());
        c()->closeFileNameSttngPnl(1);
        if (r.error) {
            ASSERT_EQ(int(alerts.all().size()), before + 1) << r.name;
            EXPECT_TRUE(alerts.all().last().contains(QLatin1String(r.error))) << r.name << alerts.all().last().toStdString();
            EXPECT_TRUE(c()->fileNameSettingPanel()->isVisible()) << r.name;
            EXPECT_EQ(funcMdl()->partFileName(0), QStringLiteral("Before")) << r.name;
            // A refused OK leaves the panel open; Cancel closes it, so that the next row starts
            // from a closed panel.
            c()->closeFileNameSttngPnl(0);
        } else {
            EXPECT_EQ(int(alerts.all().size()), before) << r.name;
            EXPECT_FALSE(c()->fileNameSettingPanel()->isVisible()) << r.name;
        }
        EXPECT_FALSE(c()->fileNameSettingPanel()->isVisible()) << r.name;
    }
}

// OK stores cleaned values: the prefix loses its outer spaces and 0012 becomes 12. Digit type 3
// then pads it to four digits again in the real file name, and date order 2 puts the day first, as
// in 05032024.
TEST_F(FileNamePanel, OkWritesTheRuleIntoTheJobsSlot) {
    funcMdl()->setFileFormatType(PelFuncSettingMdl::FormatJPEG, 0);
    open();
    type(1803, QStringLiteral("  Word  "));
    matrix(1805)->selectCellAtColumn(0);
    popUp(1806)->setCurrentIndex(2);
    matrix(1808)->selectCellAtColumn(0);
    popUp(1809)->setCurrentIndex(3);
    type(1810, QStringLiteral("0012"));
    c()->closeFileNameSttngPnl(1);
    auto m = funcMdl();
    EXPECT_EQ(m->partFileName(0), QStringLiteral("Word"));
    EXPECT_TRUE(m->isAddDateTime(0));
    EXPECT_EQ(m->dateTimeType(0), 2);
    EXPECT_TRUE(m->isAddNumber(0));
    EXPECT_EQ(m->digitType(0), 3);
    EXPECT_EQ(m->startNum(0), 12);
    EXPECT_EQ(m->realImgFileName(0), QStringLiteral("Word05032024140709_0012.jpg"));
}

TEST_F(FileNamePanel, CancelWritesNothing) {
    funcMdl()->setPartFileName(QStringLiteral("Keep"), 0);
    open();
    type(1803, QStringLiteral("Other"));
    c()->closeFileNameSttngPnl(0);
    EXPECT_EQ(funcMdl()->partFileName(0), QStringLiteral("Keep"));
    EXPECT_FALSE(c()->fileNameSettingPanel()->isVisible());
}

// A print job has no file rule to show, so the panel opens with date on and number off, and OK
// closes it without touching any of the four slots.
TEST_F(FileNamePanel, PrintJobShowsDefaultsAndStoresNothing) {
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncPrint);
    open();
    EXPECT_EQ(matrix(1805)->selectedColumn(), 0);
    EXPECT_EQ(matrix(1808)->selectedColumn(), 1);
    type(1803, QStringLiteral("Print"));
    c()->closeFileNameSttngPnl(1);
    EXPECT_FALSE(c()->fileNameSettingPanel()->isVisible());
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(funcMdl()->partFileName(slot).isEmpty()) << slot;
}

}  // namespace
