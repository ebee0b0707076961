// The main window's construction, view transitions, the job panel and settings band, and the
// sizes fitted to titles.
#include "MainWindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>

#include "KdPreviewTopbar.h"
#include "KdUI.h"
#include "PelRadioMatrix.h"
#include "PelViewFrame.h"

namespace {

// Types one character into a focused line edit as the keyboard would.
void typeChar(QWidget* edit, QChar c, int key = 0)
{
    // With no key given, the character's own code stands in for it. QLineEdit inserts the event's
    // text, so the text argument is what ends up in the field.
    QKeyEvent press(QEvent::KeyPress, key ? key : c.unicode(), Qt::NoModifier, QString(c));
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack and
    // the caller can check the text right after the call.
    QApplication::sendEvent(edit, &press);
}

// Accepts a plain line edit or a combo box with an inner one. A null control, another kind of
// widget or a combo box that is not editable gives nullptr, which the caller has to check.
QLineEdit* editOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    auto* combo = qobject_cast<QComboBox*>(control);
    return combo ? combo->lineEdit() : nullptr;
}

}  // namespace

TEST_F(MainWindowTest, TextControlsRefusePastTheirLimitAndLineBreaks)
{
    // A control's tag and the greatest number of characters it accepts.
    struct Case {
        int tag;
        int limit;
    };
    for (const Case c : {Case{3003, 40}, Case{5007, 64}, Case{5010, 250}}) {
        QLineEdit* edit = editOf(ui->itemWithTag(c.tag));
        ASSERT_NE(edit, nullptr) << c.tag;
        // A read-only line edit ignores typed characters, so the limit could not be reached by
        // typing.
        edit->setReadOnly(false);
        // Starts one below the limit so that both sides of it are tried: for tag 3003, 39
        // characters plus "b" makes 40, and "c" must leave it at 40.
        edit->setText(QString(c.limit - 1, QLatin1Char('a')));
        // Moves the cursor to the end without selecting. Typing over a selection would replace it,
        // and the length would not grow by one.
        edit->end(false);
        typeChar(edit, QLatin1Char('b'));
        EXPECT_EQ(edit->text().size(), c.limit) << c.tag;
        typeChar(edit, QLatin1Char('c'));
        EXPECT_EQ(edit->text().size(), c.limit) << c.tag << ": one past the limit is refused";
        edit->setText(QStringLiteral("abc"));
        edit->end(false);
        // The explicit key replaces the fallback to the character code, so the line break reaches
        // the field as text and not as a Return key press.
        typeChar(edit, QLatin1Char('\n'), Qt::Key_unknown);
        typeChar(edit, QLatin1Char('\r'), Qt::Key_unknown);
        EXPECT_EQ(edit->text(), QStringLiteral("abc")) << c.tag;
    }
}

TEST_F(MainWindowTest, ConstructionArrangesThePanesAndTitle)
{
    // Passing true picks the left pane of the split view and false the right one.
    EXPECT_EQ(ui->subviewOfSplit(true)->width(), 179);
    EXPECT_EQ(ui->rightPaneView(), QStringLiteral("main"));
    EXPECT_EQ(ui->topCntlrView()->parentWidget(), ui->topView());
    // The title is the window-title format with the device name (none here).
    EXPECT_TRUE(ui->pelMainWindow()->windowTitle().startsWith(QStringLiteral("Title_MainWin")));
    // Without the stored key the thumbnail strip starts expanded.
    EXPECT_FALSE(ui->isThumbnailViewCollapsed());
    auto* bar = dynamic_cast<KdPreviewTopbar*>(ui->previewTopbar());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isShrinked());
}

TEST_F(MainWindowTest, StoredCollapsedThumbnailStripIsRestored)
{
    defaults->setObject(QStringLiteral("IsShowThumbnailViewKey"), true);
    // The strip's state is read from the defaults here, so the key has to be stored before this
    // call.
    ui->awakeFromNib();
    EXPECT_TRUE(ui->isThumbnailViewCollapsed());
    EXPECT_TRUE(dynamic_cast<KdPreviewTopbar*>(ui->previewTopbar())->isShrinked());
}

TEST_F(MainWindowTest, TransitionsMoveTheSameViewsBetweenThePanes)
{
    // Row 2 is a job, while row 0 is the free scan. The buttons shown during scanning depend on
    // which of them is selected.
    select(2);
    ui->transitionViewToScanning();
    EXPECT_EQ(ui->rightPaneView(), QStringLiteral("scanning"));
    // The preview has to fill the right pane completely once it is placed there.
    EXPECT_EQ(ui->basePreview()->size(), ui->subviewOfSplit(false)->size());
    // A job scan hides the rotate buttons.
    for (int tag : {6003, 6004, 6005})
        EXPECT_TRUE(ui->itemWithTag(tag)->isHidden()) << tag;

    ui->transitionViewToConfirmOutput();
    EXPECT_EQ(ui->rightPaneView(), QStringLiteral("confirm"));
    EXPECT_EQ(ui->outputView()->parentWidget(), ui->topView());
    // The panel is taken out of the widget tree but not destroyed: the return to the main view
    // below puts it back under the same parent.
    EXPECT_EQ(ui->topCntlrView()->parentWidget(), nullptr);
    EXPECT_FALSE(ui->itemWithTag(2001)->isHidden());

    ui->transitionViewToMain();
    EXPECT_EQ(ui->rightPaneView(), QStringLiteral("main"));
    EXPECT_EQ(ui->topCntlrView()->parentWidget(), ui->topView());
    EXPECT_EQ(ui->basePreview()->parentWidget(), nullptr);
    // The temporary job settings must be gone once the main view is back, so that they cannot
    // carry over into the next scan.
    EXPECT_EQ(cntlr->tmpJobSettingMdl(), nullptr);
    // The job panel stands 87 below the top of the setting area.
    EXPECT_EQ(ui->topCntlrView()->y(), 87);

    // The free scan runs after a job scan on the same widgets, which proves that the rotate
    // buttons are shown again and not just left as they were.
    select(0);
    ui->transitionViewToScanning();
    for (int tag : {6003, 6004, 6005})
        EXPECT_FALSE(ui->itemWithTag(tag)->isHidden()) << tag;
}

// Walks a table of row and function pairs. For each, the expected rows must be visible and stacked
// without gaps, the others hidden, and the execute button titled for the function.
TEST_F(MainWindowTest, ConfirmationRowsByScanModeAndFunction)
{
    struct Case {
        const char* name;
        int row;
        int function;
        // The rows from top to bottom, without the button row, which is added to every case
        // further down.
        QStringList stacked;
        const char* execTitle;
    };
    const QList<Case> cases{
        {"free save", 0, 0, {"SelOutput", "UseFileName", "FileName", "FileType", "SaveFolder"}, "ConfirmBtn_File"},
        {"free mail", 0, 1, {"SelOutput", "UseFileName", "FileName", "FileType"}, "ConfirmBtn_Mail"},
        {"free print", 0, 2, {"SelOutput", "Printer"}, "ConfirmBtn_Print"},
        {"free application", 0, 3, {"SelOutput", "App", "UseFileName", "FileName", "FileType", "SaveFolder"},
         "ConfirmBtn_App"},
        {"job save", 2, 0, {"Job_FileName", "SaveFolder"}, "ConfirmBtn_File"},
        {"job print", 2, 2, {"Printer"}, "ConfirmBtn_Print"},
        {"job plug-in without settings", 2, 4, {"Job_FileName", "LeaveFile", "SaveFolder"}, "ConfirmBtn_File"},
    };
    // Every row that can be absent in some case. ExeFuncBtn is left out because it is expected in
    // each one.
    const QStringList all{"SelOutput", "App",       "UseFileName", "FileName",      "Job_FileName",
                          "FileType",  "LeaveFile", "SaveFolder",  "PluginSetting", "Printer"};
    for (const Case& c : cases) {
        cntlr->setAppState(0);
        // The function is set before the row is selected and the transition runs, since the
        // stacked rows are chosen by it.
        job(c.row)->setJList_FunctionType(c.function);
        select(c.row);
        ui->transitionViewToConfirmOutput();
        QStringList expected = c.stacked;
        expected << QStringLiteral("ExeFuncBtn");
        // The running top edge. If the first two rows were 30 and 40 high, the second would have
        // to start at 30 and the third at 70.
        int y = 0;
        for (const QString& name : expected) {
            QWidget* row = ui->outputRow(name);
            EXPECT_FALSE(row->isHidden()) << c.name << " " << name.toStdString();
            EXPECT_EQ(row->y(), y) << c.name << " " << name.toStdString();
            y += row->height();
        }
        // After the loop y is the sum of the row heights, so the view must end exactly at the last
        // row.
        EXPECT_EQ(ui->outputView()->height(), y) << c.name;
        // Catches rows left visible by the case before, such as Printer when the application case
        // follows the print case.
        for (const QString& name : all) {
            if (!c.stacked.contains(name)) {
                EXPECT_TRUE(ui->outputRow(name)->isHidden()) << c.name << " " << name.toStdString();
            }
        }
        auto* exec = qobject_cast<QAbstractButton*>(ui->itemWithTag(5027));
        EXPECT_EQ(exec->text(), QString::fromLatin1(c.execTitle)) << c.name;
        // Goes back to the main view so that the next case makes the whole transition again.
        ui->transitionViewToMain();
    }
}

TEST_F(MainWindowTest, UnknownFunctionAtConfirmationKeepsTheExecuteTitle)
{
    // Function 2 gives the button its print title during the transition; this is the title that
    // has to survive the unknown function.
    job(2)->setJList_FunctionType(2);
    select(2);
    ui->transitionViewToConfirmOutput();
    job(2)->setJList_FunctionType(9);
    // The set-up is called directly with 9, a function that has no title of its own, so the text
    // already on the button must stay.
    ui->setUpViewsForConfirmOutput(1, 9);
    auto* exec = qobject_cast<QAbstractButton*>(ui->itemWithTag(5027));
    EXPECT_EQ(exec->text(), QStringLiteral("ConfirmBtn_Print"));
    // Only the buttons are stacked in a job scan.
    EXPECT_EQ(ui->outputView()->height(), ui->outputRow(QStringLiteral("ExeFuncBtn"))->height());
}

TEST_F(MainWindowTest, FreeScanClosesTheOutputSectionAndCentresTheScanButton)
{
    // The section is marked open beforehand, so that finding it closed afterwards shows that the
    // update did it.
    cntlr->appSettingObj()->setIsSelectedOutputSetting(true);
    // Full auto mode hides the scan button, so it is switched off before the button's place is
    // measured.
    job(0)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    select(0);
    ui->updateMainTopView(false);
    EXPECT_FALSE(cntlr->appSettingObj()->isSelectedOutputSetting());
    auto* scanButton = qobject_cast<QAbstractButton*>(ui->itemWithTag(3014));
    auto* outputButton = qobject_cast<QAbstractButton*>(ui->itemWithTag(3015));
    EXPECT_FALSE(outputButton->isChecked());
    EXPECT_TRUE(outputButton->isHidden());
    QWidget* holder = ui->panelRow(QStringLiteral("SettingBtn"));
    // Centring uses integer division: a holder 300 wide and a button 101 wide give x = 99, with
    // the odd point left over on the right.
    EXPECT_EQ(scanButton->x(), (holder->width() - scanButton->width()) / 2);
    // The free scan shows its fixed name instead of the title field.
    EXPECT_FALSE(ui->itemWithTag(3001)->isHidden());
    EXPECT_TRUE(ui->panelRow(QStringLiteral("SelOutput"))->isHidden());
}

TEST_F(MainWindowTest, BandOpensUnderThePanelAndPointsAtItsButton)
{
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    select(2);
    // Opening the scan section is what brings up the band; the update below reads this flag and
    // places the section inside it.
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    ui->updateMainTopView(false);
    BaseSettingView* band = ui->baseSettingView();
    ASSERT_EQ(band->parentWidget(), ui->topView());
    EXPECT_EQ(ui->scannerView()->parentWidget(), band);
    // Of the 56 extra points, 24 lie below the section, as checked further down, which leaves 32
    // above it.
    EXPECT_EQ(band->height(), ui->scannerView()->height() + 56);
    // 6 points between the panel's bottom and the band's top; 24 below the section.
    EXPECT_EQ(band->y() - (ui->topCntlrView()->y() + ui->topCntlrView()->height()), 6);
    EXPECT_EQ(PelViewFrame::frame(ui->scannerView()).y(), 24);
    // Both buttons shown: they stand 10 apart around the row's centre.
    QWidget* scanButton = ui->itemWithTag(3014);
    QWidget* outputButton = ui->itemWithTag(3015);
    EXPECT_EQ(outputButton->x() - (scanButton->x() + scanButton->width()), 10);
    const QPoint arrow = band->arrowOrigin().toPoint();
    // The middle of the button's top edge is converted through the main window, the common
    // ancestor of button and band, because mapTo and mapFrom work only along a parent chain.
    const QPoint tipInBand = band->mapFrom(ui->pelMainWindow(),
                                           scanButton->mapTo(ui->pelMainWindow(), QPoint(scanButton->width() / 2, 0)));
    EXPECT_EQ(arrow.x(), tipInBand.x());
}

TEST_F(MainWindowTest, FullAutoJobClosesTheScanSectionAndTheBandShrinksUp)
{
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    select(2);
    // The band is animated only after launching, so without this call the list of animations would
    // stay empty.
    cntlr->applicationWillFinishLaunching();
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    ui->updateMainTopView(false);
    const QRect open = PelViewFrame::frame(ui->baseSettingView());
    ASSERT_GT(open.height(), 0);
    // Drops whatever was recorded while the band opened, so that the count below covers the
    // closing alone.
    animations.clear();
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(true);
    ui->updateMainTopView(true);
    EXPECT_FALSE(cntlr->appSettingObj()->isSelectedScanSetting());
    ASSERT_EQ(animations.size(), 1);
    // Shrinks to its own top edge.
    EXPECT_EQ(animations.first().second.height(), 0);
    EXPECT_EQ(animations.first().second.y(), animations.first().first.y());
    EXPECT_TRUE(ui->itemWithTag(3014)->isHidden());
    // With neither section open and the band collapsed no animation runs.
    animations.clear();
    ui->updateMainTopView(true);
    EXPECT_TRUE(animations.isEmpty());
}

// The counterpart of the test above: the same request for animation, made before launching, must
// give the band its height directly and record nothing.
TEST_F(MainWindowTest, BeforeLaunchTheBandIsNotAnimated)
{
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    select(2);
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    ui->updateMainTopView(true);
    EXPECT_TRUE(animations.isEmpty());
    EXPECT_GT(ui->baseSettingView()->height(), 0);
}

// Follows values both ways: from the job into the controls when the view is updated, then from a
// control back into the job through the controller.
TEST_F(MainWindowTest, JobValuesReachTheControls)
{
    job(2)->setJList_Title(QStringLiteral("Invoices"));
    job(2)->setJList_IsConfirmOutput(false);
    job(2)->jList_ScanSettingMdl()->setIsUseDriverSetting(true);
    job(2)->jList_ScanSettingMdl()->setScnStResType(4);
    select(2);
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    // The scan section cannot stay open in full auto mode, so the mode is switched off before the
    // update.
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    ui->updateMainTopView(false);
    EXPECT_EQ(ui->controlValue(3003).toString(), QStringLiteral("Invoices"));
    // The yes/no matrices hold a column number, with yes in column 0. The false set above
    // therefore reads 1 here, and the true for the driver setting reads 0 in control 4015.
    EXPECT_EQ(ui->controlValue(3009).toInt(), 1);
    EXPECT_EQ(ui->controlValue(4007).toInt(), 4);
    EXPECT_EQ(ui->controlValue(4015).toInt(), 0);
    // The driver's own settings: the scan pop-ups are off, the dialog button on.
    EXPECT_FALSE(ui->itemWithTag(4001)->isEnabled());
    EXPECT_TRUE(ui->itemWithTag(4016)->isEnabled());
    // A user's choice goes back into the job.
    ui->setControlValue(4007, 2);
    // Setting the value from code is followed by the call that a user's change would lead to, with
    // the tag telling the controller which control to read.
    cntlr->changeMainSettings(AppMainCntlr::CntlSender(4007));
    EXPECT_EQ(job(2)->jList_ScanSettingMdl()->scnStResType(), 2);
}

TEST_F(MainWindowTest, RadioMatricesGrowToTheirTitles)
{
    auto* matrix = dynamic_cast<PelRadioMatrix*>(ui->itemWithTag(3009));
    ASSERT_NE(matrix, nullptr);
    // Titles of different lengths show that the cells share one width, taken from the longer
    // title.
    matrix->cellAtColumn(0)->setText(QStringLiteral("Yes"));
    matrix->cellAtColumn(1)->setText(QStringLiteral("A much longer title"));
    ui->adjustLayoutInMainTop();
    const int fit = AppMainCntlrWindowUI::fitWidthOfTitle(matrix->cellAtColumn(1), QStringLiteral("A much longer title"));
    EXPECT_EQ(matrix->cellSize().width(), fit + matrix->markWidth());
    // Two columns of equal cells: a fitted width of 120 and a mark of 20 would give cells of 140
    // and a matrix of 280.
    EXPECT_EQ(matrix->width(), 2 * (fit + matrix->markWidth()));
    // Empty titles give cells and a matrix of width 0.
    matrix->cellAtColumn(0)->setText(QString());
    matrix->cellAtColumn(1)->setText(QString());
    ui->adjustLayoutInMainTop();
    EXPECT_EQ(matrix->width(), 0);
    // The driver-settings button stands at its row's right end, 8 after the matrix.
    QWidget* driverMatrix = ui->itemWithTag(4015);
    QWidget* button = ui->itemWithTag(4016);
    QWidget* row = driverMatrix->parentWidget();
    EXPECT_EQ(row->width(), driverMatrix->width() + button->width() + 8);
    EXPECT_EQ(button->x() + button->width(), row->width());
    // The page label and fraction share one width.
    EXPECT_EQ(ui->itemWithTag(6011)->width(), ui->itemWithTag(6012)->width());
}

TEST_F(MainWindowTest, SplitViewKeepsTheRightPaneWide)
{
    ui->pelMainWindow()->resize(900, 600);
    ui->splitView()->resize(900, 600);
    // The two sizes and the 3 point divider fill the 900: 400 + 497 + 3. The right pane starts
    // below its minimum of 618 on purpose.
    ui->splitView()->setSizes({400, 497});
    ui->splitViewWillResizeSubviews();
    // With 618 kept for the right pane and 3 for the divider, the left one can have at most 279 of
    // the 900, so it has to give way from 400.
    EXPECT_GE(ui->subviewOfSplit(false)->width(), 618);
    EXPECT_EQ(ui->subviewOfSplit(true)->width() + ui->subviewOfSplit(false)->width() + 3, 900);
}

TEST_F(MainWindowTest, ProcessWindowSizesAroundItsTexts)
{
    select(2);
    // The state is set before the size is taken, so that the growth measured below comes from the
    // longer text and not from the change of state.
    cntlr->setAppState(102);
    QWidget* content = ui->processContentView();
    const QSize before = content->size();
    ui->setStateInfoStrForProcWin(QStringLiteral("Scanning"),
                                  QStringLiteral("A long information text that needs more than one line in the "
                                                 "process window, so that the window grows around its centre"));
    EXPECT_GT(content->height(), before.height());
    EXPECT_EQ(ui->processWindow()->width(), content->width() + 57);
    EXPECT_EQ(ui->processWindow()->height(), content->height() + 57);
    // The Cancel button sits centred 10 below the spinner.
    QWidget* cancel = procItem(7003);
    EXPECT_EQ(cancel->x(), (content->width() - cancel->width()) / 2);
}

TEST_F(MainWindowTest, NewJobNameIsTakenOnlyWhenEditingEndsWithAResponder)
{
    makeJobs(3);
    // Looks for a job with exactly this title. Empty slots are skipped, and a job without a title
    // counts as having an empty one.
    auto titled = [this](const QString& title) {
        for (const auto& slot : cntlr->jobListMdlArray()) {
            if (slot && slot->jList_Title().value_or(QString()) == title)
                return true;
        }
        return false;
    };
    // Cancelled (as Preferences, the settings actions and Start do): no job is added.
    ui->beginNewJobTitleEditing(5);
    ASSERT_TRUE(ui->isShortLifeTextInEditing());
    auto* editor = ui->pelMainWindow()->findChild<KdTextField*>(QStringLiteral("shortLifeEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isShortLife());
    EXPECT_EQ(ui->shortLifeTextInEditing(), editor);
    editor->setText(QStringLiteral("  Receipts  "));
    // True cancels the editing and drops the typed text; false, used further down, takes it as the
    // job's name.
    ui->endEditingShortLifeText(true);
    EXPECT_FALSE(ui->isShortLifeTextInEditing());
    EXPECT_FALSE(titled(QStringLiteral("Receipts")));
    // Both spellings are looked for, so a name stored without trimming would be noticed too.
    EXPECT_FALSE(titled(QStringLiteral("  Receipts  ")));
    // Ended with the job table as the new responder: the typed name, trimmed, is the job's.
    ui->beginNewJobTitleEditing(5);
    // The editor is looked up again because the first one belonged to the editing that has ended.
    editor = ui->pelMainWindow()->findChild<KdTextField*>(QStringLiteral("shortLifeEditor"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("  Receipts  "));
    ui->endEditingShortLifeText(false);
    EXPECT_TRUE(titled(QStringLiteral("Receipts")));
    // Without an editor nothing happens.
    ui->endEditingShortLifeText(false);
}

TEST_F(MainWindowTest, AboutWindowOpensInPlaceOnceShown)
{
    ui->showPelAbout();
    ASSERT_TRUE(ui->aboutWindow()->isVisible());
    // Moves the window away from where it first opened; a second opening that placed it anew would
    // then show as a changed position.
    ui->aboutWindow()->move(ui->aboutWindow()->pos() + QPoint(40, 20));
    const QPoint moved = ui->aboutWindow()->pos();
    ui->showPelAbout();
    EXPECT_EQ(ui->aboutWindow()->pos(), moved);
    // Missing Info.plist values show as empty strings.
    auto* version = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->aboutWindow(), 102));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QString());
}

TEST_F(MainWindowTest, SettingAreaKeepsItsMarginBelowTheBandOnceLaunched)
{
    job(2)->jList_ScanSettingMdl()->setIsFullAutoMode(false);
    select(2);
    cntlr->appSettingObj()->setIsSelectedScanSetting(true);
    // The scroll view is kept low so that the content decides the height. In a tall one the top
    // view takes the visible height, and the margin could not be measured.
    ui->topScrollView()->resize(600, 300);
    // Before launching: no margin below the band.
    ui->updateMainTopView(false);
    QWidget* band = ui->baseSettingView();
    EXPECT_EQ(ui->topView()->height() - (band->y() + band->height()), 0);
    cntlr->applicationWillFinishLaunching();
    // The size is set again so that both margins are measured under the same conditions, before
    // and after launching.
    ui->topScrollView()->resize(600, 300);
    ui->updateMainTopView(false);
    EXPECT_EQ(ui->topView()->height() - (band->y() + band->height()), 24);
    // Taller than needed: exactly the scroll view's visible height.
    ui->topScrollView()->resize(600, 2000);
    ui->adjustTopViewContentSize();
    EXPECT_EQ(ui->topView()->height(), ui->topScrollView()->viewport()->height());
}

TEST_F(MainWindowTest, ConfirmationButtonsStandAroundTheCentre)
{
    select(2);
    ui->transitionViewToConfirmOutput();
    cntlr->setAppState(200);
    // Passes on a frame change by hand, which places the two buttons around the current centre.
    ui->viewFrameDidChange(ui->topView());
    const int half = ui->topView()->width() / 2;
    QWidget* back = ui->itemWithTag(5026);
    QWidget* exec = ui->itemWithTag(5027);
    // Each button keeps 5 from the centre, so the gap between them is 10 whatever their widths
    // are.
    EXPECT_EQ(back->x() + back->width(), half - 5);
    EXPECT_EQ(exec->x(), half + 5);
}

TEST_F(MainWindowTest, OfferPanelIsSizedToItsMessage)
{
    ui->adjustLayoutInEvernoteWin();
    QWidget* panel = ui->evernotePanel();
    auto item = [panel](int tag) { return PelUtilsMethod::itemInViewFromTag(panel, tag); };
    auto* message = qobject_cast<QLabel*>(item(9001));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Cnfm_RegisterEvernoteYesOrNo")));
    // The wider of the two lines decides. A picture of 64 with a message of 300 makes 364, buttons
    // of 90 and 110 make 200, so the panel would be 414 wide.
    EXPECT_EQ(panel->width(),
              std::max(item(9000)->width() + message->width(), item(9002)->width() + item(9003)->width()) + 50);
    // The taller of picture and message counts: with 64 and 80, and buttons 32 high, the panel
    // would be 80 + 70 + 32 = 182 high.
    EXPECT_EQ(panel->height(), std::max(item(9000)->height(), message->height()) + 70 + item(9002)->height());
    // OK at the right, 20 from the edge; the second button directly left of it.
    EXPECT_EQ(item(9003)->x() + item(9003)->width(), panel->width() - 20);
    EXPECT_EQ(item(9002)->x() + item(9002)->width(), item(9003)->x());
    EXPECT_EQ(item(9000)->pos(), QPoint(20, 40));
}

TEST_F(MainWindowTest, LeavingTheConfirmationRestoresTheMainViewAndChecksTheConnection)
{
    select(2);
    ui->transitionViewToConfirmOutput();
    cntlr->setAppState(200);
    ASSERT_EQ(ui->rightPaneView(), QStringLiteral("confirm"));
    // Status 1 stands for a scanner that does not answer and 0 for a connected one. It is set
    // before the cancel, which checks the connection on its way back.
    cntlr->setConnectStatus(1);
    cntlr->scanRun().cancelToMain();
    EXPECT_EQ(cntlr->appState(), 0);
    EXPECT_FALSE(ui->isShowProcWindow());
    // The scanner did not answer: the not-connected view stands in for the content.
    EXPECT_TRUE(ui->isUnconnectionViewShown());
    cntlr->setConnectStatus(0);
    // With the scanner answering again, the check has to take the not-connected view away and
    // bring back the main content.
    ui->checkConnect();
    EXPECT_EQ(ui->rightPaneView(), QStringLiteral("main"));
    EXPECT_EQ(ui->topCntlrView()->y(), 87);
    // isVisibleTo asks whether the item would show if the top view did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(ui->itemWithTag(2001)->isVisibleTo(ui->topView()));
}

TEST_F(MainWindowTest, TheScanButtonShowsTheThemesPictureInTheItemColour)
{
    QWidget* scanButton = ui->itemWithTag(3000);
    ASSERT_NE(scanButton, nullptr);
    ASSERT_FALSE(KdUI::partImage(166).isNull()) << "the blue theme's scan button picture";
    // grab renders the widget into a pixmap even when it is not on screen.
    const QImage drawn = scanButton->grab().toImage();
    // The blue items' colour, #2f7ad8, fills the round picture.
    int blue = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // The colour is 47, 122, 216 in red, green and blue. The limits leave room around it,
            // while blended edge pixels may fall outside, so the count is only compared with a
            // minimum.
            blue += c.blue() > 180 && c.red() < 90 && c.green() > 100 && c.green() < 150 ? 1 : 0;
        }
    EXPECT_GT(blue, 1000) << "of " << drawn.width() * drawn.height() << " pixels";
}

// Each start restores the stored frame first and the job list's stored width second, before
// the window is shown and laid out; the width saved at the end must be the one restored, start
// after start (the pane used to take its share of the growing split view each time).
TEST_F(MainWindowTest, TheJobListKeepsItsStoredWidthFromStartToStart)
{
    QSize stored(258, 600);
    // Several starts in a row, each fed with the size saved by the one before, so that even a
    // small drift would add up and show.
    for (int start = 0; start < 4; ++start) {
        auto window = std::make_shared<AppMainCntlrWindowUI>();
        auto controller = std::make_unique<AppMainCntlr>(window, std::make_shared<StubDevice>(), std::make_shared<QuietPeers>());
        // The controller is attached before awakeFromNib, so that it is in place while the window
        // sets itself up.
        window->setController(controller.get());
        window->awakeFromNib();
        window->setMainWindowFrame(QRect(40, 40, 1400, 860));
        window->setJobListViewSize(stored);
        window->pelMainWindow()->show();
        // Lets the pending layout and resize events run, since those are what could change the
        // pane's width after it was restored.
        kd::MainThread::runEventLoopFor(0.02);
        ASSERT_TRUE(window->jobListViewSize().has_value());
        EXPECT_EQ(window->jobListViewSize()->width(), 258) << "start " << start;
        // Carries the saved size over to the next start, as the stored setting would.
        stored = *window->jobListViewSize();
        window->pelMainWindow()->hide();
        // The controller is destroyed first at the end of the loop body, so the window must let go
        // of its plain pointer before that.
        window->setController(nullptr);
    }
}
