// The scanner information and maintenance panels.
#include <QAbstractButton>
#include <QLabel>
#include <QDialog>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

#include "EnhanceTestSupport.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// Adds helpers that reach widgets by numeric tag, so the tests press the same buttons a user
// would. The expected values come from the scanner, pool and controller that the base fixture
// provides.
class Maintenance : public EnhanceTest {
protected:
    // Returns the radio buttons of view 466 from top to bottom, so that an index in the list is a
    // row number. The list is empty when the panel has no such view.
    QList<QRadioButton*> Rows(EnhanceController& c) {
        QList<QRadioButton*> rows;
        QWidget* matrix = ViewWithTag(c.enhance().maintenancePanel, 466);
        if (matrix == nullptr) return rows;
        // Only direct children count as rows. findChildren returns them in child order, which need
        // not be the order on screen, hence the sort by y.
        rows = matrix->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return rows;
    }
    // Gives the index of the first checked row, or -1 when no row is checked or there are no rows.
    int SelectedRow(EnhanceController& c) {
        const QList<QRadioButton*> rows = Rows(c);
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->isChecked()) return i;
        return -1;
    }
    // Opens the information and the maintenance panel as the user does.
    void OpenMaintenance(EnhanceController& c) {
        // Showing the information panel reads the scanner once, so a test that alters scanner.info
        // must do it before calling this helper. Both panels stay open afterwards, and the caller
        // closes them, the maintenance panel first.
        c.enhance().showScannerInformationPanel();
        c.enhance().showMaintenancePanel();
    }
    // Closes a panel with its Close button.
    void Close(QWidget* panel) {
        // The cast gives null both for a missing tag and for a widget that is not a button.
        // ASSERT_NE then leaves only this helper, not the calling test, which carries on with its
        // next line.
        auto* close = qobject_cast<QAbstractButton*>(ViewWithTag(panel, 1));
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(panel->isVisible());
    }
};

TEST_F(Maintenance, InformationPanelShowsTheScannerWithTheRollerCountRemoved) {
    auto c = MakeAdvanced();
    QWidget* panel = c->enhance().infoPanel;
    ASSERT_NE(panel, nullptr);
    // The lookup also finds widgets in panels that were never shown, so a null result means that
    // these two fields are gone from the panel, not just hidden.
    EXPECT_EQ(ViewWithTag(panel, 454), nullptr);
    EXPECT_EQ(ViewWithTag(panel, 456), nullptr);
    // The roller count's caption went with its value: no label names a count nobody shows.
    for (QLabel* label : panel->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("Roller count:"));
    // The count is compared with its value just before the call, because building the controller
    // may already have read the scanner. The panel has to read it exactly once more each time it
    // is shown.
    const int reads = scanner.infoReads;
    c->enhance().showScannerInformationPanel();
    EXPECT_EQ(scanner.infoReads, reads + 1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(GetItemString(panel, 450), "Model T20");
    EXPECT_EQ(GetItemString(panel, 452), "1.07");
    EXPECT_EQ(GetItemString(panel, 453), "1200");
    EXPECT_EQ(GetItemString(panel, 455), "90");
    EXPECT_EQ(GetItemString(panel, 457), "12");
    EXPECT_FALSE(GetItemString(panel, 451).isEmpty());  // the module's own version
    Close(panel);
}

TEST_F(Maintenance, InformationViewTakesThePlaceholdersPlaceAndThePanelGrowsByTheDifference) {
    auto c = MakeAdvanced();
    QWidget* pad = ViewWithTag(c->enhance().infoPanel, 455);
    ASSERT_NE(pad, nullptr);
    // The loaded view is reached by going up from one of its own fields, which also proves that
    // the field lives inside it and not directly on the panel.
    QWidget* view = pad->parentWidget();
    EXPECT_EQ(view->objectName(), "mScannerInfoView");
    EXPECT_EQ(view->parentWidget(), c->enhance().infoPanel);
    // The placeholder was 20 high at y 140, under the roller count's row of 26 that went;
    // the view is 48 high.
    EXPECT_EQ(view->geometry().topLeft(), QPoint(10, 140 - 26));
    // The panel loses the 26 high row and swaps a 20 high placeholder for a 48 high view: 210 - 26
    // + 48 - 20 = 212. View 458 below them moves by the same 2, from 170 to 172.
    EXPECT_EQ(c->enhance().infoPanel->height(), 210 - 26 + 48 - 20);
    EXPECT_EQ(ViewWithTag(c->enhance().infoPanel, 458)->y(), 170 - 26 + 48 - 20);
}

TEST_F(Maintenance, AnUnreachableScannerShowsTheDeviceAlertAndNoPanel) {
    auto c = MakeAdvanced();
    // Contact is cut only after the controller is built, so the failure belongs to the panel's own
    // read.
    scanner.reachable = false;
    c->enhance().showScannerInformationPanel();
    EXPECT_FALSE(c->enhance().infoPanel->isVisible());
    // The whole list is compared, so a second alert would fail the test as well as a wrong one.
    EXPECT_EQ(c->alertKeys(), QStringList{"Device Not Found Message"});
    EXPECT_EQ(c->alerts[0].infoKey, "Device Not Found Info");
}

TEST_F(Maintenance, PanelLayoutAddsThePadRowAndDropsTheSpareLengthRow) {
    auto c = MakeAdvanced();
    QWidget* panel = c->enhance().maintenancePanel;
    ASSERT_NE(panel, nullptr);
    // Three rows remain after one was dropped. That row accounts for the 26 taken off the panel
    // height below.
    EXPECT_EQ(Rows(*c).size(), 3);
    EXPECT_EQ(ViewWithTag(panel, 468), nullptr);
    QWidget* padReset = ViewWithTag(panel, 465);
    QWidget* rollerReset = ViewWithTag(panel, 464);
    ASSERT_NE(padReset, nullptr);
    ASSERT_NE(rollerReset, nullptr);
    EXPECT_EQ(padReset->parentWidget()->objectName(), "mPadCountView");
    // QRect::bottom() is top + height - 1, so adding 1 gives the first line below the roller reset
    // button, where the pad row has to begin. Both values are in parent coordinates and are
    // comparable only if the two widgets share a parent.
    EXPECT_EQ(padReset->parentWidget()->y(), rollerReset->geometry().bottom() + 1);
    // + pad row 32, - the 30 high view of 468, - one 26 high matrix row
    EXPECT_EQ(panel->height(), 374 + 32 - 30 - 26);
}

TEST_F(Maintenance, MaximumScanLengthSelectsItsRow) {
    // A length reported by the scanner and the row that has to be checked for it.
    struct Row {
        uint32_t length;
        int row;
    };
    auto c = MakeAdvanced();
    // The values sit on both sides of each limit: 999999 still picks row 0 and 1000000 row 1,
    // 2999999 still picks row 1 and 3000000 row 2. A length between two limits therefore falls to
    // the lower row.
    for (const Row row : {Row{355600, 0}, Row{999999, 0}, Row{1000000, 1}, Row{2999999, 1}, Row{3000000, 2}}) {
        scanner.info.insert("MaxScanLength", row.length);
        OpenMaintenance(*c);
        EXPECT_EQ(SelectedRow(*c), row.row) << row.length;
        // The text's state is read from the kdTextEnabled property, not from isEnabled(). It is on
        // for the two longer rows and off for row 0.
        EXPECT_EQ(c->enhance().maintenancePanel->findChild<QTextEdit*>()->property("kdTextEnabled").toBool(), row.row != 0);
        // The panels close in the reverse of their opening order, because the information panel is
        // shielded while the maintenance panel is open above it.
        Close(c->enhance().maintenancePanel);
        Close(c->enhance().infoPanel);
    }
    EXPECT_TRUE(scanner.lengthsSent.empty());  // closing without a change sends nothing
}

TEST_F(Maintenance, ChoosingALongerLengthSendsItAndSetsThePhysicalHeight) {
    // Set before the controller is built, so that the controller starts out with this value.
    SetCap(CCAP_KDIM_PAPERSIZE, -1);
    auto c = MakeAdvanced();
    OpenMaintenance(*c);
    // Choosing row 1 enables the text at once. The sent length is looked at only after Close and
    // must be a single entry, so one change leads to one transfer.
    Rows(*c)[1]->click();
    EXPECT_TRUE(c->enhance().maintenancePanel->findChild<QTextEdit*>()->property("kdTextEnabled").toBool());
    Close(c->enhance().maintenancePanel);
    ASSERT_EQ(scanner.lengthsSent, std::vector<uint32_t>{1000000});
    // The number agrees with 1000000 x 1200 / 25400 = 47244.09 without its fraction. Exact
    // comparison works because a float holds whole numbers of this size without rounding.
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT), 47244.0f);
    EXPECT_EQ(c->paperRefreshes, 1);
    EXPECT_EQ(c->areaDecisions, 1);  // the maximum paper size follows
    // The controller's own copy of the scanner information has to follow the new length too, not
    // just the value sent to the scanner.
    EXPECT_EQ(c->enhance().scannerInfo.value("MaxScanLength").toUInt(), 1000000u);
    EXPECT_TRUE(c->alerts.empty());

    // The information panel was left open, so this shows it again while it is still visible. The
    // next rounds do the same.
    OpenMaintenance(*c);
    Rows(*c)[2]->click();
    Close(c->enhance().maintenancePanel);
    // On the same scale 3000000 x 1200 / 25400 = 141732.28, again without the fraction.
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT), 141732.0f);
    // Going back to row 0 shows that the height also shrinks, so a stored larger value must not
    // win over a smaller choice.
    OpenMaintenance(*c);
    Rows(*c)[0]->click();
    Close(c->enhance().maintenancePanel);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT), 16800.0f);
}

TEST_F(Maintenance, ARefusedLengthKeepsTheHeightAndAlerts) {
    auto c = MakeAdvanced();
    // Kept from before the change, since the test only needs the height to stay the same, whatever
    // it is.
    const float height = GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT);
    OpenMaintenance(*c);
    // Switched on after the panels are open, so that only the sending of the new length fails.
    scanner.setLengthFails = true;
    Rows(*c)[2]->click();
    Close(c->enhance().maintenancePanel);
    EXPECT_EQ(GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT), height);
    EXPECT_EQ(c->alertKeys(), QStringList{"Device Not Found Message"});
}

TEST_F(Maintenance, ResettingACounterAsksFirstAndCancelOrReturnLeavesIt) {
    auto c = MakeAdvanced();
    OpenMaintenance(*c);
    // The answer has to be queued before the reset is called, because the alert takes it during
    // that call.
    c->alertAnswers = {kZQEnhanceAlertCancel};
    // The button is passed as the sender, as a click would do. No entry in clearedPads means that
    // the scanner was never asked to clear.
    c->enhance().resetRollerCounter(ViewWithTag(c->enhance().maintenancePanel, 464));
    EXPECT_TRUE(scanner.clearedPads.empty());
    ASSERT_EQ(c->alertKeys(), QStringList{"ResetRollerCounter"});
    EXPECT_TRUE(c->alerts[0].withCancel);
    EXPECT_TRUE(c->alerts[0].returnOnCancel);
    EXPECT_TRUE(c->alerts[0].critical);
}

TEST_F(Maintenance, ResettingThePadCounterClearsItAndLetsTheExchangeReminderAppearAgain) {
    // Written before the controller is built. The first key has to go, its roller counterpart has
    // to stay, and the unrelated bytes show that the rest of the preferences survive the rewrite.
    WritePreferences({{"PadExchangeMessageNotDisplayed", true},
                      {"RollerExchangeMessageNotDisplayed", true},
                      {"CapData", QByteArray("keep")}});
    auto c = MakeAdvanced();
    OpenMaintenance(*c);
    EXPECT_EQ(GetItemString(c->enhance().maintenancePanel, 461), "90");
    // The sender's tag picks the counter: 465 is recorded as true for the pad, while 464 is
    // recorded as false for the roller. No answer is queued here, and the reset goes ahead without
    // one.
    c->enhance().resetRollerCounter(ViewWithTag(c->enhance().maintenancePanel, 465));
    EXPECT_EQ(scanner.clearedPads, std::vector<bool>{true});
    EXPECT_EQ(GetItemString(c->enhance().maintenancePanel, 461), "0");
    // The roller counter next to it keeps its value.
    EXPECT_EQ(GetItemString(c->enhance().maintenancePanel, 460), "350");
    const QVariantMap preferences = ReadPreferences();
    EXPECT_FALSE(preferences.contains("PadExchangeMessageNotDisplayed"));
    EXPECT_TRUE(preferences.contains("RollerExchangeMessageNotDisplayed"));
    EXPECT_EQ(preferences.value("CapData").toByteArray(), QByteArray("keep"));
}

TEST_F(Maintenance, AFailedResetShowsTheDeviceAlert) {
    auto c = MakeAdvanced();
    OpenMaintenance(*c);
    scanner.clearFails = true;
    c->enhance().resetRollerCounter(ViewWithTag(c->enhance().maintenancePanel, 464));
    // The request is recorded even though it fails, so this shows that the scanner was asked, and
    // for the roller. The shown count must stay at 350 because nothing was cleared.
    EXPECT_EQ(scanner.clearedPads, std::vector<bool>{false});
    EXPECT_EQ(c->alertKeys(), (QStringList{"ResetRollerCounter", "Device Not Found Message"}));
    EXPECT_EQ(GetItemString(c->enhance().maintenancePanel, 460), "350");
}

TEST_F(Maintenance, APreviewImageDisablesTheResetsAndTheLengthChoice) {
    auto c = MakeAdvanced();
    // The preview has to exist before the panel opens, as the controls are checked right after
    // opening.
    c->setPreviewImage(true);
    OpenMaintenance(*c);
    for (int tag : {464, 465, 466}) EXPECT_FALSE(ViewWithTag(c->enhance().maintenancePanel, tag)->isEnabled()) << tag;
    EXPECT_FALSE(c->enhance().maintenancePanel->findChild<QTextEdit*>()->property("kdTextEnabled").toBool());
}

TEST_F(Maintenance, PanelsRunModallyOverTheWindowAndShieldTheOpenPalettes) {
    auto c = MakeAdvanced();
    c->enhance().imagePalette->show();
    // The call returns while the panel is still open, which lets the test look at the shields in
    // between.
    c->enhance().showScannerInformationPanel();
    EXPECT_NE(ComKestoElectronicsT20FWindow::shieldWindow(c->enhance().imagePalette), nullptr);
    EXPECT_EQ(ComKestoElectronicsT20FWindow::shieldWindow(c->enhance().preferencePalette), nullptr);  // not shown
    EXPECT_NE(ComKestoElectronicsT20FWindow::shieldWindow(c->mainWindow()), nullptr);
    c->enhance().showMaintenancePanel();
    // A nested panel shields the one beneath it. Closing it frees the information panel, and
    // closing that one in turn frees the palette and the main window, so no shield may be left at
    // the end.
    EXPECT_NE(ComKestoElectronicsT20FWindow::shieldWindow(c->enhance().infoPanel), nullptr);
    Close(c->enhance().maintenancePanel);
    EXPECT_EQ(ComKestoElectronicsT20FWindow::shieldWindow(c->enhance().infoPanel), nullptr);
    Close(c->enhance().infoPanel);
    EXPECT_EQ(ComKestoElectronicsT20FWindow::shieldWindow(c->enhance().imagePalette), nullptr);
    EXPECT_EQ(ComKestoElectronicsT20FWindow::shieldWindow(c->mainWindow()), nullptr);
}

}  // namespace
