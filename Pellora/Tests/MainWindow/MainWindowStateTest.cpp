// What the windows show for the application state: the process window's texts, buttons and
// presence, the not-connected view, and the keyboard focus loops.
#include "MainWindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMainWindow>

#include "KdUI.h"

namespace {

// Turns a focus list into tags that can be compared in order. A view without a tag becomes -1
// instead of being skipped, so the length and the positions stay true; a plain toInt would give 0,
// which looks like a real tag.
QList<int> tagsOf(const QList<QWidget*>& views)
{
    QList<int> tags;
    for (QWidget* view : views)
        tags.append(view->property("tag").isValid() ? view->property("tag").toInt() : -1);
    return tags;
}

}  // namespace

TEST_F(MainWindowTest, ScanningStatesKeepTheProcessWindowUpWithTheirTexts)
{
    select(2);
    cntlr->setAppState(101);
    EXPECT_TRUE(ui->isShowProcWindow());
    EXPECT_TRUE(ui->isProcAnimating());
    EXPECT_EQ(procText(7000), QStringLiteral("ScanState_Ready"));
    cntlr->setAppState(102);
    EXPECT_EQ(procText(7000), QStringLiteral("ScanState_Scning"));
    cntlr->setAppState(103);
    EXPECT_TRUE(ui->isShowProcWindow());
    EXPECT_EQ(procText(7000), QStringLiteral("ScanState_Write"));
    EXPECT_TRUE(procItem(7003)->isEnabled());
    EXPECT_TRUE(shownInTree(procItem(7003)));
    // The result picture 7002 and the buttons 7004 and 7005 belong to a finished output, so while
    // scanning only the cancel button 7003 may be seen.
    for (int tag : {7002, 7004, 7005})
        EXPECT_FALSE(shownInTree(procItem(tag))) << tag;
    // The job table and the add button are locked while scanning.
    EXPECT_FALSE(ui->itemWithTag(1000)->isEnabled());
    EXPECT_FALSE(ui->itemWithTag(1001)->isEnabled());
}

TEST_F(MainWindowTest, EndOfScanKeepsTheWindowOnlyForAStraightThroughJob)
{
    struct Case {
        const char* name;
        int row;
        bool confirm;
        bool continuous;
        bool stays;
    };
    // The window stays only if the job neither confirms its output nor scans on. The last row has
    // both flags off as well and still closes, because a free scan has no output of its own to go
    // straight to.
    const Case cases[] = {
        {"job going straight to its output", 2, false, false, true},
        {"job that confirms its output", 2, true, false, false},
        {"job that may scan more", 2, false, true, false},
        {"free scan", 0, false, false, false},
    };
    for (const Case& c : cases) {
        // Back to the resting state before the flags change, so that no round builds on the state
        // the previous one ended in.
        cntlr->setAppState(0);
        job(2)->setJList_IsConfirmOutput(c.confirm);
        job(2)->setJList_IsContinueScan(c.continuous);
        // A run can leave this state set, as the failed scan below shows, so it is cleared by hand
        // for each round.
        cntlr->setIsContinueScanState(false);
        select(c.row);
        cntlr->setAppState(101);
        cntlr->setAppState(102);
        cntlr->setAppState(104);
        EXPECT_EQ(ui->isShowProcWindow(), c.stays) << c.name;
        // A window that stays until the output takes it over keeps saying what goes on; one
        // that goes leaves no state behind.
        EXPECT_EQ(procText(7000).isEmpty(), !c.stays) << c.name;
        // Closes the window of the round that kept it; for the others, where it is already gone,
        // the call does nothing.
        ui->endProcWindow();
    }
}

TEST_F(MainWindowTest, FailedScanKeepsItsErrorTextAndClosesTheWindow)
{
    select(2);
    cntlr->setAppState(101);
    cntlr->setAppState(102);
    // The texts are taken only while scanning or writing, so the error has to be set in 102,
    // before 105 ends the run. The empty first argument clears the state line.
    ui->setStateInfoStrForProcWin(QString(), QStringLiteral("the paper jammed"));
    cntlr->setAppState(105);
    EXPECT_FALSE(ui->isShowProcWindow());
    EXPECT_EQ(procText(7001), QStringLiteral("the paper jammed"));
    EXPECT_EQ(procText(7000), QString());
    // A failed run leaves the controller ready to scan on instead of dropping back to a fresh
    // start.
    EXPECT_TRUE(cntlr->isContinueScanState());
}

TEST_F(MainWindowTest, ManualFeedNoticeStaysWhileScanning)
{
    select(2);
    job(2)->jList_ScanSettingMdl()->setCCAP_KDI_MANUALFEED(1);
    cntlr->setAppState(100);
    EXPECT_EQ(procText(7001), QStringLiteral("ScanInfo_DiplayScanPanel"));
    cntlr->setAppState(102);
    cntlr->setAppState(103);
    EXPECT_EQ(procText(7001), QStringLiteral("ScanInfo_DiplayScanPanel"));
    // A job without manual feed empties the line.
    cntlr->setAppState(0);
    job(2)->jList_ScanSettingMdl()->setCCAP_KDI_MANUALFEED(0);
    cntlr->setAppState(100);
    EXPECT_EQ(procText(7001), QString());
}

TEST_F(MainWindowTest, FinishedOutputShowsItsTextAndButtonsByFunction)
{
    struct Case {
        const char* name;
        int function;
        bool leaveFile;
        const char* state;
        const char* info;
        bool openFolder;
    };
    // The folder button needs a file that stays. Save and application show it although leaveFile
    // is false, so the flag decides only for the plug-in, which appears once with each value.
    // Print is the only function with a second line.
    const Case cases[] = {
        {"save", 0, false, "FixState_Fix_SaveFile", "", true},
        {"mail", 1, false, "FixState_Fix_AttachMail", "", false},
        {"print", 2, false, "FixState_Fix_Print", "FixState_Sub_Print", false},
        {"application", 3, false, "FixState_Fix_SendApp", "", true},
        // A plug-in without a name shows the save text.
        {"plug-in leaving the file", 4, true, "FixState_Fix_SaveFile", "", true},
        {"plug-in keeping no file", 4, false, "FixState_Fix_SaveFile", "", false},
    };
    for (const Case& c : cases) {
        cntlr->setAppState(0);
        // The function type and the flag are set before the job is selected and the output starts,
        // so the texts are chosen from this round's values.
        job(2)->setJList_FunctionType(c.function);
        job(2)->jList_FuncSettingMdl()->setIsLeaveFile(c.leaveFile);
        select(2);
        // The window is opened by the start of the output; 306 then changes what it shows and
        // leaves it open.
        cntlr->setAppState(300);
        EXPECT_TRUE(ui->isShowProcWindow()) << c.name;
        cntlr->setAppState(306);
        EXPECT_EQ(procText(7000), QString::fromLatin1(c.state)) << c.name;
        EXPECT_EQ(procText(7001), QString::fromLatin1(c.info)) << c.name;
        EXPECT_EQ(shownInTree(procItem(7005)), c.openFolder) << c.name;
        EXPECT_TRUE(shownInTree(procItem(7004))) << c.name;
        EXPECT_TRUE(shownInTree(procItem(7002))) << c.name;
        EXPECT_FALSE(shownInTree(procItem(7003))) << c.name;
        EXPECT_TRUE(ui->isShowProcWindow()) << c.name;
        ui->endProcWindow();
    }
}

TEST_F(MainWindowTest, AutomaticQuitNoticeReplacesThePrintSubText)
{
    job(2)->setJList_FunctionType(2);
    select(2);
    // Set before the output ends, because 306 picks the info line. Without it a print job would
    // show FixState_Sub_Print there, as in the table above.
    cntlr->setIsAutoCloseApp(true);
    cntlr->setAppState(300);
    cntlr->setAppState(306);
    EXPECT_EQ(procText(7001), QStringLiteral("FixState_Fix_AutoClose"));
    // Clearing the automatic quit empties the notice.
    cntlr->setIsAutoCloseApp(false);
    // The line goes empty; the print text that the notice replaced does not come back.
    EXPECT_EQ(procText(7001), QString());
}

TEST_F(MainWindowTest, FailedOutputReturnsToConfirmWithoutTheWindow)
{
    select(2);
    cntlr->setAppState(300);
    ASSERT_TRUE(ui->isShowProcWindow());
    // Enabled by hand, so that finding it disabled below proves that the failure did it.
    ui->itemWithTag(6008)->setEnabled(true);
    cntlr->setAppState(307);
    // 307 is passed through, not stayed in: by the time the call returns the controller is already
    // at confirmation, state 200, with the error flag set.
    EXPECT_EQ(cntlr->appState(), 200);
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    EXPECT_FALSE(ui->isShowProcWindow());
    EXPECT_FALSE(ui->itemWithTag(6008)->isEnabled());
}

TEST_F(MainWindowTest, ProcessWindowOpensOnceAndClosesOnlyWhenOpen)
{
    // Closing a window that was never opened must be harmless.
    ui->endProcWindow();
    EXPECT_FALSE(ui->isShowProcWindow());
    EXPECT_FALSE(ui->isProcAnimating());
    ui->startProcWindow();
    const QRect first = ui->processWindow()->geometry();
    // Moving the window away from its opening place serves as a marker: had the second start
    // centred it again, the offset of 30 by 30 would be gone.
    ui->processWindow()->move(first.topLeft() + QPoint(30, 30));
    ui->startProcWindow();
    // A second start neither re-centres nor restarts anything.
    EXPECT_EQ(ui->processWindow()->pos(), first.topLeft() + QPoint(30, 30));
    EXPECT_TRUE(ui->processWindow()->isVisible());
    ui->endProcWindow();
    EXPECT_FALSE(ui->processWindow()->isVisible());
    EXPECT_FALSE(ui->isProcAnimating());
}

TEST_F(MainWindowTest, AlertTakesTheProcessWindowAwayAndBringsItBack)
{
    // post takes a pointer to a value that can be changed, so the constant argument is copied into
    // a local first. The checks follow without an event loop turn, so the window has to react
    // within the post itself.
    auto post = [](const QVariant& value) {
        QVariant copy = value;
        kd::NotificationCenter::defaultCenter().post(QStringLiteral("kKdAlertRunModalNotification"), &copy);
    };
    ui->startProcWindow();
    post(true);
    EXPECT_FALSE(ui->isShowProcWindow());
    // Read as a number this text gives 0, which would look like the end of the alert and bring the
    // window back too soon. It has to be ignored.
    post(QStringLiteral("not a number"));
    EXPECT_FALSE(ui->isShowProcWindow());
    post(false);
    EXPECT_TRUE(ui->isShowProcWindow());
    // An alert while no process window is up brings none.
    ui->endProcWindow();
    // The first round must leave no memory behind: only a window that this very alert took away
    // may come back.
    post(true);
    post(false);
    EXPECT_FALSE(ui->isShowProcWindow());
}

TEST_F(MainWindowTest, StatusTextsChangeOnlyWhileScanningOrWriting)
{
    // At rest both texts are dropped, so nothing written early can turn up when a scan begins.
    ui->setStateInfoStrForProcWin(QStringLiteral("early"), QStringLiteral("text"));
    EXPECT_EQ(procText(7000), QString());
    select(2);
    cntlr->setAppState(102);
    // The list form needs exactly two entries, the state and the info. One or three are ignored as
    // a whole, so the text set by state 102 is still there.
    ui->setStateInfoStrForProcWinForPfm({QStringLiteral("only one")});
    ui->setStateInfoStrForProcWinForPfm({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(procText(7000), QStringLiteral("ScanState_Scning"));
    // An empty entry is a value too: it clears the state line instead of leaving the old text.
    ui->setStateInfoStrForProcWinForPfm({QString(), QStringLiteral("error text")});
    EXPECT_EQ(procText(7000), QString());
    EXPECT_EQ(procText(7001), QStringLiteral("error text"));
    // The state line is hidden when empty, the info line shown.
    EXPECT_FALSE(shownInTree(procItem(7000)));
    EXPECT_TRUE(shownInTree(procItem(7001)));
}

TEST_F(MainWindowTest, NotConnectedViewWaitsForTheModalPanel)
{
    device->dsState = 30;
    // A status of 1 stands for a scanner that is not connected, and 0 for one that answers, as the
    // second half of the test shows.
    cntlr->setConnectStatus(1);
    QWidget modal(ui->pelMainWindow(), Qt::Dialog);
    // Modality has to be set before show; changing it on a visible window has no effect in Qt
    // until it is hidden and shown again.
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ui->checkConnect();
    EXPECT_FALSE(ui->isUnconnectionViewShown());
    modal.hide();
    // Hiding the dialog does not bring the view up by itself; it is the next check that finds the
    // way free.
    ui->checkConnect();
    EXPECT_TRUE(ui->isUnconnectionViewShown());
    EXPECT_EQ(tagsOf(ui->keyViewListForState()), QList<int>{8001});
    // The scanner answers again: the next call brings the normal content back.
    cntlr->setConnectStatus(0);
    ui->checkConnect();
    EXPECT_FALSE(ui->isUnconnectionViewShown());
    EXPECT_EQ(ui->pelMainWindow()->centralWidget()->objectName(), QStringLiteral("mainContent"));
}

TEST_F(MainWindowTest, NotConnectedViewOnlyInTheMainState)
{
    cntlr->setConnectStatus(1);
    // The same status as in the test before, but in a scanning state, where the view must not take
    // the place of the running scan.
    cntlr->setAppState(102);
    ui->checkConnect();
    EXPECT_FALSE(ui->isUnconnectionViewShown());
}

TEST_F(MainWindowTest, FocusLoopOfTheMainStateFollowsTheJob)
{
    // A free scan has no name or function to edit, so 3003, 3005 and 3009 are missing here and
    // appear only for the job in row 2.
    select(0);
    job(0)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    EXPECT_EQ(tagsOf(ui->keyViewListForState()), (QList<int>{1000, 1001, 3000, 3007, 3011, 3013, 3014}));
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    // The flag alone moves nothing; the top view has to be laid out again before the opened
    // section adds its controls to the end of the loop.
    ui->updateMainTopView(false);
    EXPECT_EQ(tagsOf(ui->keyViewListForState()),
              (QList<int>{1000, 1001, 3000, 3007, 3011, 3013, 3014, 4001, 4003, 4007, 4009, 4011, 4013, 4015, 4016}));

    select(2);
    // In full-auto mode there is no scan section to open, so 3014 leaves the loop; the output
    // section's button 3015 takes the last place before the 5000 tags.
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(true);
    // The section flags belong to the application's settings and not to a job, so the one set for
    // the free scan above has to be cleared here.
    cntlr->appSettingObj()->setIsSelectedScanSetting(false);
    cntlr->appSettingObj()->setIsSelectedOutputSetting(true);
    ui->updateMainTopView(false);
    EXPECT_EQ(tagsOf(ui->keyViewListForState()),
              (QList<int>{1000, 1001, 3000, 3003, 3005, 3007, 3009, 3011, 3013, 3015, 5007, 5008, 5012, 5013, 5017}));
}

TEST_F(MainWindowTest, FocusLoopWhileScanningAndAtConfirmation)
{
    select(0);
    cntlr->setAppState(102);
    ui->transitionViewToScanning();
    // The two -1 entries are views without a tag; they take the focus like the others and keep
    // their place between the strip's arrows and the tool bar.
    EXPECT_EQ(tagsOf(ui->keyViewListForState()),
              (QList<int>{6013, 6014, -1, -1, 6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010, 6012}));
    // A collapsed strip takes its arrows 6013 and 6014 out of the loop, so the first untagged view
    // now leads.
    ui->setThumbnailViewCollapsed(true);
    EXPECT_EQ(tagsOf(ui->keyViewListForState()).first(), -1);

    job(2)->setJList_FunctionType(1);
    select(2);
    ui->transitionViewToConfirmOutput();
    cntlr->setAppState(200);
    EXPECT_EQ(tagsOf(ui->keyViewListForState()), (QList<int>{5010, 5026, 5027, 2001}));
}

TEST_F(MainWindowTest, JobFileNameListShowsAtMostTenRows)
{
    QStringList written;
    for (int i = 0; i < 14; ++i)
        written << QStringLiteral("/tmp/out/page%1.pdf").arg(i);
    select(2);
    cntlr->setWrittenFilesForTesting(written, {});
    // With no edited names stored, the list has to be filled from the written files. Both are set
    // before the view changes, because the list is built for that view.
    cntlr->setTmpWriteFileNameArray(std::nullopt);
    ui->transitionViewToConfirmOutput();
    cntlr->setAppState(200);
    auto* combo = qobject_cast<QComboBox*>(ui->itemWithTag(5010));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 14);
    // All 14 names are in the list; only the opened pop-up is limited to 10 rows, and the rest are
    // reached by scrolling.
    EXPECT_EQ(combo->maxVisibleItems(), 10);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(MainWindowTest, TypingInTheJobFileNameListRenamesTheSelectedFile)
{
    select(2);
    cntlr->setWrittenFilesForTesting({QStringLiteral("/tmp/out/a.pdf"), QStringLiteral("/tmp/out/b.pdf"),
                                      QStringLiteral("/tmp/out/c.pdf")},
                                     {});
    cntlr->setTmpWriteFileNameArray(std::nullopt);
    ui->transitionViewToConfirmOutput();
    cntlr->setAppState(200);
    auto* combo = qobject_cast<QComboBox*>(ui->itemWithTag(5010));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    combo->lineEdit()->setFocus();
    // Selecting everything makes the typed letter replace the whole name; otherwise the x would be
    // added to the old one.
    combo->lineEdit()->selectAll();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(combo->lineEdit(), &press);
    // Editing the text of a combo box can easily lose its row, and the new name would then go to
    // no file or to the wrong one.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("x"));
    // The names are kept without folder and extension: /tmp/out/b.pdf is listed as b and becomes
    // x, while a and c stay as they were.
    EXPECT_EQ(cntlr->tmpWriteFileNamesForTesting(),
              (QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")}));
}

TEST_F(MainWindowTest, ThemePicturesFollowTheTheme)
{
    auto* usb = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->unconnectionView(), 8002));
    ASSERT_NE(usb, nullptr);
    // Emptied first, so that a picture found afterwards must have been set by the notification.
    usb->clear();
    kd::NotificationCenter::defaultCenter().post(QStringLiteral("NSSystemColorsDidChangeNotification"));
    EXPECT_EQ(usb->pixmap().size(), KdUI::topUsbImage().size());
    EXPECT_FALSE(usb->pixmap().isNull());
    auto* brand = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->topView(), 2000));
    ASSERT_NE(brand, nullptr);
    EXPECT_EQ(brand->pixmap().size(), KdUI::topPageOrbitImage().size());
}

TEST_F(MainWindowTest, FinishedOutputShowsTheSuccessPicture)
{
    select(2);
    cntlr->setAppState(300);
    cntlr->setAppState(306);
    auto* icon = qobject_cast<QLabel*>(procItem(7002));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->pixmap().size(), KdUI::successImage().size());
    // The result picture takes the spinner's place, whole.
    const QRect spinner =
        ui->processContentView()->findChild<QWidget*>(QStringLiteral("procAnimImageView"))->geometry();
    // The label may be larger than the spinner, so the centres are compared and not the
    // rectangles. A label smaller than its picture would cut it off, hence the two size checks.
    EXPECT_EQ(icon->geometry().center(), spinner.center());
    EXPECT_GE(icon->width(), icon->pixmap().width());
    EXPECT_GE(icon->height(), icon->pixmap().height());
}

// The words on the process window stand out from its dark panel.
TEST_F(MainWindowTest, FinishedOutputReadsOnTheHudPanel)
{
    select(2);
    cntlr->setAppState(300);
    cntlr->setAppState(306);
    QWidget* window = ui->processWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    // The window is drawn into an image in device pixels, while widget positions are logical, so
    // both corner and size are scaled. With a ratio of 2, a control at (10, 20) starts at pixel
    // (20, 40).
    const QImage shot = window->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    auto lightnessRange = [&](QWidget* control) {
        const QRect r(control->mapTo(window, QPoint(0, 0)) * dpr, control->size() * dpr);
        // Starting from the opposite ends of the scale lets the first pixel set both values.
        int lo = 255, hi = 0;
        // right() and bottom() of a QRect are the last column and row inside it, so the loops
        // include them.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int l = QColor(shot.pixel(x, y)).lightness();
                lo = std::min(lo, l);
                hi = std::max(hi, l);
            }
        return std::pair{lo, hi};
    };
    QLabel* line = nullptr;
    // The last line that is visible and has text is taken, so the info line wins over the state
    // line when both are shown.
    for (int tag : {7000, 7001})
        if (auto* l = qobject_cast<QLabel*>(procItem(tag)); l && l->isVisible() && !l->text().isEmpty())
            line = l;
    ASSERT_NE(line, nullptr) << "a line says the files were saved";
    const auto [lo, hi] = lightnessRange(line);
    // The rectangle holds both letters and panel, so the range is the contrast between them. Dark
    // words on the dark panel would give a small range even though the text is set.
    EXPECT_GE(hi - lo, 80) << "the text stands out from the panel";
}

TEST_F(MainWindowTest, ProcessWindowIsNoModalWindowOfTheApplication)
{
    ui->pelMainWindow()->show();
    select(2);
    cntlr->setAppState(300);
    ASSERT_TRUE(ui->processWindow()->isVisible());
    // The automatic quit and the agent's events must still see no modal window.
    EXPECT_FALSE(ui->hasModalWindow());
    EXPECT_FALSE(cntlr->isModalWindow());
    // The counter-check: with a truly modal dialog up the same question has to say yes, so the
    // false above is no constant answer.
    QWidget dialog(ui->pelMainWindow(), Qt::Dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    EXPECT_TRUE(cntlr->isModalWindow());
}
