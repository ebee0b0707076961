// The settings window's Info and Help buttons through a host: Info opens the scanner
// information read from the virtual scanner, its maintenance panel resets a counter and
// chooses the long-document length on the scanner; Help opens the bundle's help book.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "ModuleHost.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

using namespace modulehost;

namespace {

// Each tag is looked up inside the window that holds it: 705 and 706 in the settings window, 450
// to 458 in the information panel, 460 to 466 in the maintenance panel.
constexpr int kTagInfo = 705;
constexpr int kTagHelp = 706;
constexpr int kTagInfoName = 450;
constexpr int kTagInfoTotalCount = 453;
constexpr int kTagInfoMaintenance = 458;
constexpr int kTagMaintRollerCount = 460;
constexpr int kTagMaintPadCount = 461;
constexpr int kTagMaintRollerReset = 464;
constexpr int kTagMaintMaxLength = 466;

// A window that exists but is hidden counts as absent, so a non-null result proves that the click
// before it brought the panel up.
QWidget* VisibleWindow(const char* objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible()) return widget;
    return nullptr;
}

// A missing control and one that is not a label both give an empty string, so a wrong tag fails
// the caller's comparison instead of crashing.
QString Text(QWidget* panel, int tag) {
    auto* label = qobject_cast<QLabel*>(ModuleHost::Control(panel, tag));
    return label != nullptr ? label->text() : QString();
}

// Presses the accepting button of the next message box once it runs.
void AcceptNextMessageBox() {
    // The zero timer fires in the event loop the modal box runs, while the click that opened the
    // box has yet to return.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // No box yet: try again on the next pass of the event loop. Nothing limits the
            // retries, so call this only where a box will follow.
            AcceptNextMessageBox();
            return;
        }
        // The role decides, not the label: an OK button has AcceptRole, while a Yes button has
        // YesRole and would stay unpressed.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
    });
}

// Where the help system was sent.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, because QDesktopServices calls it by its name through the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

class InfoHelp : public ModuleHost {
protected:
    // Gives -1 when the capability cannot be read, a value no real page height comes near.
    float PhysicalHeight() {
        TW_CAPABILITY capability{};
        capability.Cap = ICAP_PHYSICALHEIGHT;
        capability.ConType = TWON_ONEVALUE;
        if (Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability) != TWRC_SUCCESS) return -1;
        const auto* one = reinterpret_cast<const TW_ONEVALUE*>(*capability.hContainer);
        TW_FIX32 fix{};
        // Item is declared as a 32-bit integer but carries the bits of a TW_FIX32, so they are
        // copied, not converted: 39.37 arrives as Whole 39 and a Frac of about 24250 of 65536.
        std::memcpy(&fix, &one->Item, sizeof fix);
        const float value = kd::twain::fix32ToFloat(fix);
        // The container is the caller's to free after MSG_GETCURRENT, and only once the value has
        // been copied out of it.
        KdDisposeHandle(capability.hContainer);
        return value;
    }
};

}  // namespace

TEST_F(InfoHelp, TheWindowAndTheInformationNameTheScannerWithoutItsFieldsPadding) {
    // The scanner names itself in a fixed-width field padded with spaces.
    OpenSource();
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    QWidget* window = SettingsWindow();
    ASSERT_NE(window, nullptr);
    const QString title = window->windowTitle();
    // simplified() also collapses runs of spaces inside the text, so padding between the name and
    // "Settings" shows up here, where trimmed() would miss it.
    EXPECT_EQ(title, title.simplified()) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" Settings"))) << title.toStdString();
    EXPECT_GT(title.size(), QStringLiteral(" Settings").size()) << "the scanner's name leads the title";

    Click(window, kTagInfo);
    QWidget* info = VisibleWindow("mInfoPanel");
    ASSERT_NE(info, nullptr);
    const QString name = Text(info, kTagInfoName);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(name, name.trimmed());
    EXPECT_TRUE(title.startsWith(name + QStringLiteral(" Settings")));
}

TEST_F(InfoHelp, InfoShowsTheScannerAndMaintenanceResetsTheRollerAndSetsTheLongDocumentLength) {
    OpenSource();
    // In order: the total, the roller count and the pad count, as the panels show them below.
    uint32_t counts[4] = {500, 20, 30, 0};
    ASSERT_EQ(PassThru(KD_PASSTHRU_SETSCANCOUNTER, counts, sizeof counts), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    QWidget* window = SettingsWindow();
    ASSERT_NE(window, nullptr);

    Click(window, kTagInfo);
    QWidget* info = VisibleWindow("mInfoPanel");
    ASSERT_NE(info, nullptr) << "Info opens the scanner information";
    EXPECT_FALSE(Text(info, kTagInfoName).isEmpty());
    EXPECT_EQ(Text(info, kTagInfoTotalCount), QStringLiteral("500"));

    Click(info, kTagInfoMaintenance);
    QWidget* maintenance = VisibleWindow("mMaintenancePanel");
    ASSERT_NE(maintenance, nullptr);
    EXPECT_EQ(Text(maintenance, kTagMaintRollerCount), QStringLiteral("20"));
    // Queued before the click, since the confirmation box holds up the click until it is answered.
    AcceptNextMessageBox();
    Click(maintenance, kTagMaintRollerReset);
    EXPECT_EQ(Text(maintenance, kTagMaintRollerCount), QStringLiteral("0"));
    // The pad count keeps its 30: the reset touches the roller's counter alone.
    EXPECT_EQ(Text(maintenance, kTagMaintPadCount), QStringLiteral("30"));

    // Long-document mode: one metre, written when the panel closes.
    QWidget* matrix = Control(maintenance, kTagMaintMaxLength);
    ASSERT_NE(matrix, nullptr);
    QList<QRadioButton*> rows = matrix->findChildren<QRadioButton*>();
    // findChildren does not promise the order on screen; sorting by y makes rows[0] the top
    // choice.
    std::sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    ASSERT_GE(rows.size(), 2);
    ASSERT_TRUE(rows[0]->isChecked()) << "14 inches to begin with";
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, ClickPoint(rows[1]));
    maintenance->close();
    uint32_t length = 0;
    ASSERT_EQ(PassThru(KD_PASSTHRU_GETMAXLENGTH, &length, sizeof length), TWRC_SUCCESS);
    // The length is in thousandths of a millimetre: 1000000 is one metre, and 14 inches would be
    // 14 * 25400 = 355600.
    EXPECT_EQ(length, 1000000u);
    EXPECT_NEAR(PhysicalHeight(), 1000000.0 / 25400.0, 0.01) << "the longest page, in inches";
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(sAlerts.empty()) << sAlerts.front();
}

TEST_F(InfoHelp, HelpOpensTheFirstPageOfTheBundlesHelpBook) {
    UrlCatcher catcher;
    // Takes over file URLs before the click, so the help page's address lands in the catcher and
    // no viewer starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    OpenSource();
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    QWidget* window = SettingsWindow();
    ASSERT_NE(window, nullptr);
    Click(window, kTagHelp);
    // Given back before the checks below, because a failing ASSERT returns from the test at once.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.opened.size(), 1);
    QFile page(catcher.opened.front().toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    EXPECT_TRUE(page.readAll().contains("The settings window")) << "the page about the settings window";
}

#include "InfoHelpTest.moc"
