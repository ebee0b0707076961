// What the main window and the process window show for the application state: texts,
// buttons, the process window and its spinner, the not-connected view, the current job's
// values in the controls, which controls are enabled, and the keyboard focus loop.
#include "AppMainCntlrWindowUI.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include "AppMainCntlrPreview.h"
#include "KdAnimationImageView.h"
#include "KdPreImageView.h"
#include "KdPreviewTopbar.h"
#include "KdTableView.h"
#include <QTimer>

#include "AppMainCntlr.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "KD_Func.h"
#include "KdUI.h"
#include "PelBundleAccess.h"
#include "PelRadioMatrix.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"
#include "PreviewTags.h"

namespace {

QString tr_(const char* key)
{
    return PelBundleAccess::localizedString(QString::fromLatin1(key));
}

bool inRange(int s, int low, int high)
{
    // Both ends belong to the range: 105 lies in 100 to 105, 106 does not.
    return s >= low && s <= high;
}

void setShown(QWidget* view, bool shown)
{
    // Null is accepted so that the result of a tag lookup can be passed straight in; a control
    // that is absent is skipped.
    if (view)
        view->setVisible(shown);
}

void setEnabled(QWidget* view, bool enabled)
{
    if (view)
        view->setEnabled(enabled);
}

// The two-column choices put "on" in column 0 and "off" in column 1, so a true setting selects the
// first column. Passing the setting as a column number would invert the choice.
void selectColumn(QWidget* view, bool firstColumn)
{
    if (auto* matrix = dynamic_cast<PelRadioMatrix*>(view))
        matrix->selectCellAtColumn(firstColumn ? 0 : 1);
}

void selectIndex(QWidget* view, int index)
{
    if (auto* popUp = qobject_cast<QComboBox*>(view)) {
        // A stored index that the pop-up does not have leaves its selection alone, where
        // setCurrentIndex() would clear it.
        if (index >= 0 && index < popUp->count())
            popUp->setCurrentIndex(index);
    }
}

int indexOfItemTag(const QComboBox* popUp, int tag)
{
    for (int i = 0; i < popUp->count(); ++i) {
        // An item without tag data reads as 0 here, so a search for tag 0 also finds untagged
        // items.
        if (popUp->itemData(i, KD_Func::kTagRole).toInt() == tag)
            return i;
    }
    return -1;
}


}  // namespace

// ---- Views by state ---------------------------------------------------------------------

void AppMainCntlrWindowUI::updateUIByAppState(int s)
{
    // The state number picks one branch below: 0 to 99 is the main view, 100 to 105 a scan run,
    // then come the confirm state, the start of the output, its end, and the failures up to 309. A
    // state outside these only updates the job table and mShownState.
    const bool main = inRange(s, 0, 99);
    setEnabled(mJobTable, main);
    setEnabled(PelUtilsMethod::itemInViewFromTag(mListView, MainWindowTag::AddJob), main);
    // The job table's own mouse and key handling follows the state too; its Delete key
    // handling stays on.
    SUseCustomInfo* custom = mJobTable->referUseCustomInfo();
    custom->isUseCstmRightMouseDown = main;
    custom->isUseCstmMouseDown = main;
    custom->isUseCstmPerformKeyEquivalent = main;
    if (!mCntlr)
        return;
    const auto scan = mCntlr->curScnMdlApp();
    const bool manualFeed = scan && scan->ccap_KDI_MANUALFEED() > 0;
    auto* stateLine = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::StateLine));
    auto* infoLine = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::InfoLine));
    // Read before any branch rewrites the line, so that the end of a scan can tell whether the
    // user was still looking at the manual feed notice.
    const QString infoAtEntry = infoLine ? infoLine->text() : QString();
    const QString manualNotice = tr_("ScanInfo_DiplayScanPanel");
    auto setState = [stateLine](const QString& text) {
        if (stateLine)
            stateLine->setText(text);
    };
    auto setInfo = [infoLine](const QString& text) {
        if (infoLine)
            infoLine->setText(text);
    };
    const int f = mCntlr->curFuncTypeApp();
    const bool freeScan = mCntlr->curScanModeType() == 0;

    const int previous = mShownState;
    // The old state is copied first, because the main branch needs it to tell a return from a scan
    // run from a move within 0 to 99. Going from 104 to 0 rebuilds the view's dependent parts;
    // going from 5 to 7 does not.
    mShownState = s;
    if (main) {
        // Back from a scan run: the main view was put back just before the state was
        // entered; what depends on the main state follows now.
        if (!inRange(previous, 0, 99) && rightPaneView() == QStringLiteral("main")) {
            setUpFoaFreeFileName();
            updateMainTopView(false);
            viewFrameDidChange(mTopView);
            // The focus loop is built after the top view has been updated, since it takes only
            // controls that are in the window. checkConnect() may then swap the whole content and
            // rebuild the loop itself, and the start button asks for the focus last so that it
            // wins over the choice made here.
            changeKeyView();
            checkConnect();
            setFocusInStartBtn();
        }
        return;
    }
    if (inRange(s, 100, 105)) {
        // At the scan's end the window either goes (the pages wait in the preview or the
        // confirm view) or stays until the output takes it over; while it stays it keeps the
        // words it shows, so it never stands as an empty box between the two.
        const bool endsWithScan = s == 105 || freeScan || mCntlr->isCurConfirmOutput() ||
                                  mCntlr->isCurValidContinueScan() || mCntlr->isContinueScanState();
        // A job's scan with no confirm step and no continuation gives endsWithScan false at 104,
        // so the window stays for the output. In a free scan the same 104 closes it, and 105
        // closes it in either mode.
        const bool staysForOutput = s == 104 && !endsWithScan;
        // A failed job output disables this button, so a new run has to enable it again.
        setEnabled(itemWithTag(PreviewTag::ScanAgain), true);
        if (auto* cancel = qobject_cast<QAbstractButton*>(controlInProcWindow(ProcessWindowTag::Cancel)))
            cancel->setText(tr_("Cancel"));
        // The continuous-scan state of 104 and 105 is the controller's own rule.
        if (s == 100 || s == 101) {
            // Text left from the run before would otherwise be shown by showProgressInfo() as soon
            // as state 102 arrives.
            mProgressInfo.clear();
            // restorePreviewByEndScan() is the counterpart, called at 104 and 105.
            mPreview->setupPreviewByStartScan();
            setState(tr_("ScanState_Ready"));
            if (manualFeed) {
                setInfo(manualNotice);
                resizeProcWindow();
            }
        } else if (s == 102) {
            setState(tr_("ScanState_Scning"));
        } else if (s == 103) {
            setState(tr_("ScanState_Write"));
        } else if (!staysForOutput) {
            setState(QString());
        }
        resizeProcWindow();
        // With automatic feeding the line is emptied for the progress text. With manual feeding
        // the notice set at 100 or 101 is left standing through 102 and 103, because the user
        // needs it while the pages are fed.
        if (!manualFeed) {
            if (s != 105) {
                setInfo(QString());
                resizeProcWindow();
            }
        } else if ((s == 104 || s == 105) && infoAtEntry == manualNotice) {
            // Only the notice itself is removed; another message that replaced it during the scan
            // stays readable.
            setInfo(QString());
            resizeProcWindow();
        }
        setShown(controlInProcWindow(ProcessWindowTag::Cancel), true);
        setEnabled(controlInProcWindow(ProcessWindowTag::Cancel), true);
        setShown(mProcAnimImageView, true);
        // These belong to the finished output, which is shown in the same window, and may still be
        // visible from the run before.
        for (ProcessWindowTag tag : {ProcessWindowTag::ResultIcon, ProcessWindowTag::BackToMain, ProcessWindowTag::OpenFolder})
            setShown(controlInProcWindow(tag), false);
        // This has to follow the clearing of the info line above: showProgressInfo() does not
        // overwrite a text it did not write itself, but it does fill an empty line.
        if (s == 102 || s == 103)
            showProgressInfo();
        // States 100 to 102 may each ask for the window, since startProcWindow() does nothing when
        // it is already up. State 103 neither opens nor closes it.
        if (s <= 102) {
            startProcWindow();
        } else if (s == 104 || s == 105) {
            mPreview->restorePreviewByEndScan();
            if (s == 105) {
                setState(QString());
                resizeProcWindow();
            }
            // When the window is left open at 104, the start of the output finds it on screen and
            // changes its words without hiding and showing it.
            if (endsWithScan)
                endProcWindow();
        }
        return;
    }
    // The methods called in this branch ask state() themselves and do not receive s, so the
    // controller must already report the confirm state when it calls here. Otherwise the file name
    // would be set up as for the main view.
    if (s == AppMainCntlr::kStateConfirm) {
        // Enabled again here because a failed job output switches it off.
        setEnabled(PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::BackToScan), true);
        // The confirm view was laid out just before the state was entered; its values
        // depend on the state, so they are read now.
        setUpFoaFreeFileName();
        viewFrameDidChange(mTopView);
        // The values go in before the enabled states are worked out; both read the same current
        // job.
        reflectValueMainView();
        changeEnabledCntlr();
        return;
    }
    if (s == AppMainCntlr::kStateOutputStarted) {
        static const char* const keys[] = {"FixState_Exe_SaveFile", "FixState_Exe_AttachMail", "FixState_Exe_Print",
                                           "FixState_Exe_SendApp", "FixState_Exe_SaveFile"};
        // The function type indexes the table, so it is checked first: -1, for no function, gives
        // an empty text and not a read outside the array. Types 0 and 4 share one text while the
        // output runs.
        setState(inRange(f, 0, 4) ? tr_(keys[f]) : QString());
        // A notice still on the line would keep showProgressInfo() from writing, so the line is
        // emptied first.
        setInfo(QString());
        resizeProcWindow();
        showProgressInfo();
        setShown(mProcAnimImageView, true);
        for (ProcessWindowTag tag : {ProcessWindowTag::ResultIcon, ProcessWindowTag::Cancel, ProcessWindowTag::BackToMain, ProcessWindowTag::OpenFolder})
            setShown(controlInProcWindow(tag), false);
        startProcWindow();
        return;
    }
    if (s == AppMainCntlr::kStateDone) {
        // The titles are set before the window is resized, so that its size can follow the
        // translated texts.
        setTitleOfTag(ProcessWindowTag::BackToMain, tr_("ProcWinBtn_BackToMain"));
        setTitleOfTag(ProcessWindowTag::OpenFolder, tr_("ProcWinBtn_OpenFolder"));
        resizeProcWindow();
        // The result appears in the window that showed the progress. mIsShowProcWindow stays true
        // until endProcWindow() is called.
        setShown(mProcAnimImageView, false);
        setShown(controlInProcWindow(ProcessWindowTag::ResultIcon), true);
        // The picture is there before the window is fitted to it.
        if (auto* icon = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::ResultIcon))) {
            icon->setPixmap(QPixmap::fromImage(KdUI::successImage()));
            // A pixmap cannot be asked which picture it holds, so the kind of result is recorded
            // beside it as a property.
            icon->setProperty("resultImage", QStringLiteral("success"));
        }
        setShown(controlInProcWindow(ProcessWindowTag::Cancel), false);
        setShown(controlInProcWindow(ProcessWindowTag::BackToMain), true);
        setShown(controlInProcWindow(ProcessWindowTag::OpenFolder), isOpenFolderShown());
        // The button is shown before it gets the focus, so the result can be dismissed from the
        // keyboard at once.
        if (QWidget* back = controlInProcWindow(ProcessWindowTag::BackToMain))
            back->setFocus();
        QString stateText;
        QString infoText;
        switch (f) {
        case 0: {
            stateText = tr_("FixState_Fix_SaveFile");
            // Where the output went: the file, or the folder of several.
            const QStringList written = mCntlr->cpyWriteFilePathArray().value_or(QStringList());
            // One file is shown by its full path, for example /out/a.pdf. For /out/a.jpg and
            // /out/b.jpg the line shows /out, taken from the first file, so the files are assumed
            // to share one folder. With no files the line stays empty.
            if (written.size() == 1)
                infoText = QDir::toNativeSeparators(written.front());
            else if (written.size() > 1)
                infoText = QDir::toNativeSeparators(QFileInfo(written.front()).absolutePath());
            break;
        }
        case 1: stateText = tr_("FixState_Fix_AttachMail"); break;
        case 2:
            stateText = tr_("FixState_Fix_Print");
            infoText = tr_("FixState_Sub_Print");
            break;
        case 3: stateText = tr_("FixState_Fix_SendApp"); break;
        case 4: {
            const auto job = mCntlr->curJobListMdl();
            const QString name =
                job ? mCntlr->valueForPluginIDWithType(job->jList_PluginID().value_or(QString()), 0).toString()
                    : QString();
            // Without a job, or when the plugin gives no name, the wording for saved files is
            // used, so the sentence never has a gap where the name belongs.
            stateText = name.isEmpty() ? tr_("FixState_Fix_SaveFile")
                                       : kd::formatString(tr_("FixState_Fix_Scan2Plugin"), {name});
            break;
        }
        default: break;
        }
        setState(stateText);
        setInfo(infoText);
        // The icon is a picture without text; the accessible name lets a screen reader announce
        // the same result as the state line.
        if (QWidget* icon = controlInProcWindow(ProcessWindowTag::ResultIcon))
            icon->setAccessibleName(stateText);
        resizeProcWindow();
        // The notice takes the place of the info text set above, such as the path of the saved
        // file. clearAutoCloseNotice() later empties the line and does not bring that text back.
        if (mCntlr->isValidAutoCloseApp()) {
            setInfo(tr_("FixState_Fix_AutoClose"));
            resizeProcWindow();
        }
        return;
    }
    if (s > AppMainCntlr::kStateDone && s < 310) {
        // The controller has already turned the failure into the confirm state.
        if (!freeScan) {
            // After a failed job output the way back to scanning is closed; the next scan state
            // and the next confirm state open it again. A free scan keeps both buttons as they
            // are.
            setEnabled(itemWithTag(PreviewTag::ScanAgain), false);
            setEnabled(PelUtilsMethod::itemInViewFromTag(mTopView, MainWindowTag::BackToScan), false);
        }
        endProcWindow();
    }
}

// Types 0 and 3 offer the folder in every case. Type 4 does so only when its setting leaves the
// file behind, and the other types have no folder to open.
bool AppMainCntlrWindowUI::isOpenFolderShown() const
{
    if (!mCntlr)
        return false;
    const int f = mCntlr->curFuncTypeApp();
    if (f == 0 || f == 3)
        return true;
    if (f == 4) {
        const auto func = mCntlr->curFuncMdlApp();
        return func && func->isLeaveFile();
    }
    return false;
}

void AppMainCntlrWindowUI::setTitleOfTag(int tag, const QString& title)
{
    if (auto* button = qobject_cast<QAbstractButton*>(itemWithTag(tag)))
        button->setText(title);
}

QWidget* AppMainCntlrWindowUI::controlInProcWindow(int tag) const
{
    // The search starts at the process window's own content, so a control of the main window is
    // not found here. The callers cast or test the result, since it may be null.
    return PelUtilsMethod::itemInViewFromTag(mProcContentView, tag);
}

// ---- Process window -----------------------------------------------------------------------

void AppMainCntlrWindowUI::setStateInfoStrForProcWin(const QString& stateText, const QString& infoText)
{
    const int s = state();
    // Texts that arrive in another state are dropped and not kept for later, unlike the progress
    // text, which is stored.
    if (inRange(s, 100, 105) || inRange(s, 300, 309)) {
        auto* stateLine = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::StateLine));
        auto* infoLine = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::InfoLine));
        // Nothing is laid out or redrawn again for texts that did not change.
        if ((stateLine && stateLine->text() != stateText) || (infoLine && infoLine->text() != infoText)) {
            if (stateLine)
                stateLine->setText(stateText);
            if (infoLine)
                infoLine->setText(infoText);
            // One fit after both texts are in place, so the window does not pass through a size
            // made for one new and one old line.
            resizeProcWindow();
        }
    }
}

void AppMainCntlrWindowUI::setProgressInfoForProcWin(const QString& info)
{
    // The text is stored even when the state does not allow it to be shown; updateUIByAppState()
    // calls showProgressInfo() again at 102, at 103 and when the output starts.
    mProgressInfo = info;
    showProgressInfo();
}

void AppMainCntlrWindowUI::showProgressInfo()
{
    const int s = state();
    // Only while pages are scanned or written; the end of the output has its own texts.
    if (!(inRange(s, 100, 104) || inRange(s, 300, 303)))
        return;
    auto* line = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::InfoLine));
    if (!line || line->text() == mProgressInfo)
        return;
    // A notice for the user (feeding by hand, an error) stays until its state ends.
    if (!line->text().isEmpty() && line->property("kdProgressLine").toString() != line->text())
        return;
    line->setText(mProgressInfo);
    // The property remembers what this method wrote last, and the test above uses it to tell its
    // own text from a notice. If both line and property hold "Page 1", then "Page 2" may replace
    // it; a manual feed notice differs from the property and stays.
    line->setProperty("kdProgressLine", mProgressInfo);
    resizeProcWindow();
}

void AppMainCntlrWindowUI::setStateInfoStrForProcWinForPfm(const QStringList& stateAndInfo)
{
    // The list must hold exactly the state text and the info text; at() on a shorter list would be
    // out of range.
    if (stateAndInfo.size() != 2)
        return;
    // The labels may be touched only on the main thread. The list is captured by value, so the
    // call does not depend on the caller's list, but this object has to exist until the call has
    // run.
    kd::MainThread::perform([this, stateAndInfo] { setStateInfoStrForProcWin(stateAndInfo.at(0), stateAndInfo.at(1)); },
                            kd::PerformOptions{true, kd::RunLoopMode::Default, -1});
}

void AppMainCntlrWindowUI::startProcWindow()
{
    // The flag makes repeated starts harmless, so each state that needs the window can simply ask
    // for it.
    if (mIsShowProcWindow)
        return;
    mIsShowProcWindow = true;
    // The theme's spinner frames, taken again each time (the theme may have changed).
    mProcAnimImageView->setImage(KdAnimationPicture::fromFrames(KdUI::spinnerImage(), KdUI::spinnerFrameDuration()));
    mProcessWindow->setWindowTitle(QString());
    // Placed before it is shown, so the window does not appear in one spot and then jump to the
    // centre of the main window.
    KD_Func::windowPositionAdjustment(mProcessWindow, mWindow, KD_Func::kAlignCentre);
    mProcessWindow->show();
    // Started once the spinner can draw: a drawing thread that finds it hidden ends at once.
    animatesProcWinOnMain(true);
    mProcessWindow->raise();
}

void AppMainCntlrWindowUI::endProcWindow()
{
    // A second end does nothing, so the spinner is not stopped twice and callers need not know
    // whether the window is up.
    if (!mIsShowProcWindow)
        return;
    mProcessWindow->hide();
    animatesProcWinOnMain(false);
    mIsShowProcWindow = false;
}

void AppMainCntlrWindowUI::animatesProcWinOnMain(const QVariant& start)
{
    // Only a real bool is obeyed. A QVariant holding the number 1 has another type and is ignored,
    // although toBool() would read it as true.
    if (start.typeId() != QMetaType::Bool)
        return;
    mProcAnimating = start.toBool();
    // The spinner turns from its own drawing thread, so it goes on in modal loops and menus
    // and while the main thread is busy; stopping joins that thread.
    if (mProcAnimating)
        mProcAnimImageView->startThreadAnimation();
    else
        mProcAnimImageView->stopThreadAnimation();
}

void AppMainCntlrWindowUI::redisplayAnimationView()
{
    mProcAnimImageView->update();
}

void AppMainCntlrWindowUI::kdAlertRunModalNotification(const QVariant& running)
{
    if (running.typeId() != QMetaType::Bool)
        return;
    if (running.toBool()) {
        // This must be read before endProcWindow(), which resets mIsShowProcWindow; read
        // afterwards it would be false and the window would not come back when the alert closes.
        mIsShowProcWinDuringAlert = mIsShowProcWindow;
        if (mIsShowProcWinDuringAlert)
            endProcWindow();
    } else {
        if (mIsShowProcWinDuringAlert)
            startProcWindow();
        // Cleared after use, so a second notification that an alert has ended does not open the
        // window again.
        mIsShowProcWinDuringAlert = false;
    }
}

void AppMainCntlrWindowUI::disableProcCancelButton()
{
    // The button stays disabled until updateUIByAppState() enters one of the states 100 to 105,
    // which enable it again.
    setEnabled(controlInProcWindow(ProcessWindowTag::Cancel), false);
}

void AppMainCntlrWindowUI::clearAutoCloseNotice()
{
    if (auto* info = qobject_cast<QLabel*>(controlInProcWindow(ProcessWindowTag::InfoLine)))
        info->setText(QString());
    // The line takes less room without its text, so the window is fitted again; the state line
    // keeps its words.
    resizeProcWindow();
}

// ---- Not-connected view ---------------------------------------------------------------------

bool AppMainCntlrWindowUI::isUnconnectionViewShown() const
{
    // The answer comes from the window itself and not from a separate flag, so it cannot get out
    // of step with the swaps in checkConnect().
    return mWindow->centralWidget() == mUnconnectionView;
}

void AppMainCntlrWindowUI::checkConnect()
{
    // The views are swapped only in the main states; during a scan or an output the content stays
    // where it is, whatever the connection does.
    if (!inRange(state(), 0, 99))
        return;
    // A non-null mSavedContentView means that the real content is parked outside the window. It is
    // always put back first, and the second half then decides afresh whether the not-connected
    // view is needed. A restored connection therefore just runs the first half.
    if (mSavedContentView) {
        // setCentralWidget() deletes the central widget it replaces, so the not-connected view is
        // taken out first. With no parent it survives and can be used again.
        QWidget* unconnected = mWindow->takeCentralWidget();
        if (unconnected)
            unconnected->setParent(nullptr);
        mWindow->setCentralWidget(mSavedContentView);
        // Cleared at once, because the second half parks the content only while this pointer is
        // null.
        mSavedContentView = nullptr;
        setupCustomGripView();
        updateMainTopView(false);
        setFocusInStartBtn();
    }
    // Any connection status other than 0 counts as not connected here. While a modal window is
    // open the content is left in place.
    if (mCntlr && mCntlr->isReadyScan() && mCntlr->connectStatus() != 0 && !mCntlr->isModalWindow()) {
        // The geometry is read while the content is still in the window, so the not-connected view
        // can take over exactly the same area.
        const QRect frame = mWindow->centralWidget() ? mWindow->centralWidget()->geometry() : QRect();
        // Taking the content out keeps it from being deleted by setCentralWidget(), and keeping
        // the pointer is what allows the next call to restore it.
        if (!mSavedContentView)
            mSavedContentView = mWindow->takeCentralWidget();
        if (mSavedContentView)
            mSavedContentView->setParent(nullptr);
        mWindow->setCentralWidget(mUnconnectionView);
        mUnconnectionView->setGeometry(frame);
        // The former controls are no longer in the window, so the loop is rebuilt;
        // keyViewListForState() now returns just the retry button.
        changeKeyView();
    }
}

void AppMainCntlrWindowUI::setFocusInStartBtn()
{
    if (!inRange(state(), 0, 99))
        return;
    if (QWidget* start = itemWithTag(MainWindowTag::Start))
        start->setFocus();
}

void AppMainCntlrWindowUI::setupCustomGripView()
{
    // Only systems whose windows have no resize grip of their own get one drawn.
    if (PelUtilsMethod::currentOSVersion() > 0x106F)
        return;
    QWidget* content = contentView();
    // The grip is made once; later calls, such as the one in checkConnect(), find mGripView set
    // and return.
    if (!content || mGripView)
        return;
    mGripView = new ShadowView(content, mTopView, mUnconnectionView);
    mGripView->setObjectName(QStringLiteral("customGripView"));
    // The bottom right corner, 15 by 15: in a content area of 800 by 600 the grip starts at 785,
    // 585.
    mGripView->setGeometry(content->width() - 15, content->height() - 15, 15, 15);
    mGripView->show();
}

// ---- The current job in the controls ------------------------------------------------------

void AppMainCntlrWindowUI::reflectValueMainView()
{
    if (!mCntlr)
        return;
    const auto job = mCntlr->curJobListMdl();
    // Without a job nothing is written, and the controls keep the values they show.
    if (!job)
        return;
    const int type = job->jList_FunctionType();
    // The slot is where the output settings of this function type are kept. It is negative for a
    // type that has none, so it must be tested before it is passed to a setting.
    const int slot = PelFuncSettingMdl::fIndexByFType(type);
    const auto func = job->jList_FuncSettingMdl();
    const auto scan = job->jList_ScanSettingMdl();
    const int s = state();
    const bool freeScan = mCntlr->curScanModeType() == 0;
    auto shown = [this](const char* rowName, bool output) {
        QWidget* row = output ? mOutputRows.value(QString::fromLatin1(rowName))
                              : mPanelRows.value(QString::fromLatin1(rowName));
        // isHidden() tells whether the row itself was hidden. isVisible() would also be false
        // while a parent is hidden or the content is not on screen, and the values would then be
        // skipped. A row name that is not in the map gives null and counts as not shown.
        return row && !row->isHidden();
    };
    auto functionIndex = [this, &job, type]() {
        if (type != 4)
            return type;
        // The pop-up lists the four built-in functions first and the plugins after them, so the
        // plugin at index 2 is item 6. An unknown plugin falls back to item 4.
        const int index = mCntlr->indexOfPluginArrayByPluginID(job->jList_PluginID().value_or(QString()));
        return index >= 0 ? index + 4 : 4;
    };

    if (shown("Title", false)) {
        if (auto* title = qobject_cast<QLineEdit*>(itemWithTag(MainWindowTag::JobTitle)))
            title->setText(job->jList_Title().value_or(QString()));
    }
    if (shown("SelOutput", false) && type != -1)
        selectIndex(itemWithTag(MainWindowTag::Function), functionIndex());
    // The job stores a button status and not a column; index 0 selects the first column and any
    // other index the second.
    if (shown("DeviceBtn", false))
        selectColumn(itemWithTag(MainWindowTag::ScannerKey), AppMainCntlr::btnIndexFromStatus(job->jList_ScanBtnStatus()) == 0);
    if (shown("Confirm", false))
        selectColumn(itemWithTag(MainWindowTag::ConfirmOutput), job->jList_IsConfirmOutput());
    if (shown("Continious", false))
        selectColumn(itemWithTag(MainWindowTag::ContinuousScan), job->jList_IsContinueScan());
    if (shown("FullAuto", false) && scan)
        selectColumn(itemWithTag(MainWindowTag::FullAuto), scan->isFullAutoMode());
    if (mScannerView && !mScannerView->isHidden() && scan) {
        selectIndex(itemWithTag(MainWindowTag::ColorMode), scan->scnStColType());
        selectIndex(itemWithTag(MainWindowTag::PaperSize), scan->scnStPapSizeType());
        selectIndex(itemWithTag(MainWindowTag::Resolution), scan->scnStResType());
        selectIndex(itemWithTag(MainWindowTag::Sides), scan->scnStReaderSideType());
        selectColumn(itemWithTag(MainWindowTag::Deskew), scan->isRevisionSlope());
        selectColumn(itemWithTag(MainWindowTag::TextDirection), scan->isRecCharDir());
        selectColumn(itemWithTag(MainWindowTag::UseDriverSetting), scan->isUseDriverSetting());
    }
    // The scan values above do not need the output setting, so they have been written by the time
    // this test ends the method.
    if (!func)
        return;
    // A job without an output slot (print) reads empty names, the rule on, PDF, Pictures.
    const bool hasSlot = slot >= 0;
    if (shown("SelOutput", true) && type != -1)
        selectIndex(itemWithTag(MainWindowTag::OutputFunction), functionIndex());
    if (shown("App", true)) {
        if (auto* popUp = qobject_cast<QComboBox*>(itemWithTag(MainWindowTag::SendApp))) {
            const int chosen = indexOfItemTag(popUp, 1);
            if (chosen >= 0) {
                // The item with tag 1 takes the chosen application's name, without folder and last
                // suffix: /Applications/My.Viewer.app becomes My.Viewer. It is renamed before the
                // selection is made below, so the pop-up shows the right text at once.
                const QString app = func->applicationName().value_or(QString());
                KD_Func::changeMenuItemWithTag(popUp, app.isEmpty() ? QString() : QFileInfo(app).completeBaseName(),
                                               1, QIcon(), QVariant());
            }
            const int index = indexOfItemTag(popUp, func->sendAppType());
            // A stored type that no item carries falls back to the first item, so the pop-up is
            // not left without a selection.
            popUp->setCurrentIndex(index >= 0 ? index : 0);
        }
    }
    if (shown("UseFileName", true))
        selectColumn(itemWithTag(MainWindowTag::FileNameRule), hasSlot ? func->isUseFNSetting(slot) : true);
    if (shown("FileName", true)) {
        // The name can be typed only when confirming a free scan whose slot does not use the rule.
        // Otherwise the field shows the name made from the rule, or nothing when there is no slot.
        // setUpFoaFreeFileName() applies the same conditions to make the field editable.
        const bool freeName = s == AppMainCntlr::kStateConfirm && freeScan && hasSlot && !func->isUseFNSetting(slot);
        if (auto* name = qobject_cast<QLineEdit*>(itemWithTag(MainWindowTag::FreeFileName))) {
            if (!hasSlot)
                name->setText(QString());
            else if (freeName)
                name->setText(func->freeFileName(slot, false).value_or(QString()));
            else
                name->setText(func->imgFileName(slot, true, mCntlr->outputNameTime()));
        }
        // While the name is typed freely the rule has no effect, so its button is hidden.
        setShown(itemWithTag(MainWindowTag::FileNameRuleButton), !freeName);
    }
    if (shown("Job_FileName", true) && s == AppMainCntlr::kStateConfirm && !freeScan) {
        if (auto* combo = qobject_cast<QComboBox*>(itemWithTag(MainWindowTag::JobFileName))) {
            int selected = 0;
            // An empty optional means that no edited list exists yet, which differs from an
            // existing list without names: the first takes over the written names, the second is
            // kept and extended.
            std::optional<QStringList> names = mCntlr->tmpWriteFileNameArray();
            const QStringList written = mCntlr->cpyWriteFileNameArray().value_or(QStringList());
            if (names) {
                // Names written since the edited list was made are added to it.
                if (written.size() > names->size())
                    names->append(written.mid(names->size()));
                // The position is read before the box is cleared below, so the user stays on the
                // same name when the list is refreshed. With two edited names and three written
                // ones, the third is appended and the two edits are kept.
                selected = std::max(combo->currentIndex(), 0);
            } else {
                names = written;
            }
            mCntlr->setTmpWriteFileNameArray(names);
            // Clearing and refilling would report index changes for a choice the user did not
            // make, so the signals are held back until the old position is set again.
            const QSignalBlocker block(combo);
            combo->clear();
            combo->addItems(*names);
            // The list opens to the number of names, but to ten rows at most; with 25 names the
            // rest is reached by scrolling.
            combo->setMaxVisibleItems(std::min<int>(int(names->size()), 10));
            if (selected < combo->count())
                combo->setCurrentIndex(selected);
        }
    }
    if (shown("FileType", true)) {
        // The format's code is the low byte of the item tags (the high byte names the icon).
        if (auto* popUp = dynamic_cast<PelFileFormatPopUp*>(itemWithTag(MainWindowTag::FileFormat)))
            popUp->selectItemWithFormatTypeTag(hasSlot ? func->fileFormatType(slot) : 0);
    }
    if (shown("LeaveFile", true))
        selectColumn(itemWithTag(MainWindowTag::LeaveFile), func->isLeaveFile());
    if (shown("SaveFolder", true)) {
        if (auto* popUp = qobject_cast<QComboBox*>(itemWithTag(MainWindowTag::SaveFolder))) {
            const QString path = hasSlot ? func->fileSavePath(slot).value_or(QString()) : QString();
            // The fourth item carries the job's own folder path. Its text is refreshed even when
            // saveType selects another item, so it is right if the user switches to it.
            KD_Func::changeMenuItemAtIndex(popUp, path, 3, QIcon(), QVariant());
            selectIndex(popUp, hasSlot ? func->saveType(slot) : 0);
        }
    }
    if (shown("Printer", true)) {
        if (auto* printer = qobject_cast<QLabel*>(itemWithTag(MainWindowTag::PrinterName))) {
            // Without a chosen printer the row says so rather than showing nothing.
            const QString name = func->printerName();
            printer->setText(name.isEmpty() ? tr_("MainLbl_NoPrinter") : name);
        }
        selectIndex(itemWithTag(MainWindowTag::PrintLayout), func->printLayoutType());
    }
}

void AppMainCntlrWindowUI::changeEnabledCntlr()
{
    if (!mCntlr)
        return;
    const auto job = mCntlr->curJobListMdl();
    if (!job)
        return;
    const auto scan = job->jList_ScanSettingMdl();
    // The driver's setting and the application's own controls exclude each other: with it on, the
    // captions and controls below are disabled and the driver button is enabled. A job without
    // scan settings counts as off.
    const bool d = scan && scan->isUseDriverSetting();
    for (MainWindowTag tag : {MainWindowTag::ColorModeCaption, MainWindowTag::ColorMode, MainWindowTag::PaperSizeCaption, MainWindowTag::PaperSize, MainWindowTag::ResolutionCaption, MainWindowTag::Resolution, MainWindowTag::SidesCaption, MainWindowTag::Sides, MainWindowTag::DeskewCaption, MainWindowTag::Deskew, MainWindowTag::TextDirectionCaption, MainWindowTag::TextDirection})
        setEnabled(itemWithTag(tag), !d);
    setEnabled(itemWithTag(MainWindowTag::DriverSettingButton), d);
    const auto func = job->jList_FuncSettingMdl();
    // The folder is disabled in one case: a plugin job that leaves no file behind, which includes
    // one without output settings. Every other function type keeps it enabled.
    setEnabled(itemWithTag(MainWindowTag::SaveFolder), !(job->jList_FunctionType() == PelFuncSettingMdl::FuncPlugin && !(func && func->isLeaveFile())));
}

void AppMainCntlrWindowUI::setUpFoaFreeFileName()
{
    // The field is looked up inside its own row. When that row is missing, the lookup ends in null
    // and the method returns.
    auto* field = qobject_cast<QLineEdit*>(PelUtilsMethod::itemInViewFromTag(mOutputRows.value(QStringLiteral("FileName")), MainWindowTag::FreeFileName));
    if (!field || !mCntlr)
        return;
    const int f = mCntlr->curFuncTypeApp();
    const int slot = PelFuncSettingMdl::fIndexByFType(f);
    const auto func = mCntlr->curFuncMdlApp();
    const bool confirmFree = state() == AppMainCntlr::kStateConfirm && mCntlr->curScanModeType() == 0;
    const bool ruleUsed = func && slot >= 0 && func->isUseFNSetting(slot);
    const bool editable = confirmFree && func && slot >= 0 && !ruleUsed;
    // Read-only and not disabled, so a name made from the rule can still be selected and copied.
    field->setReadOnly(!editable);
    field->setEnabled(true);
    if (editable) {
        // setFocus() changes nothing on a field that already has the focus, so in that case the
        // text is selected, ready to be overtyped.
        if (field->hasFocus())
            field->selectAll();
        else
            field->setFocus();
    } else if (confirmFree && ruleUsed) {
        // A name that comes from the rule is changed through the rule, so its button gets the
        // focus in place of the field.
        if (QWidget* rule = itemWithTag(MainWindowTag::FileNameRuleButton))
            rule->setFocus();
    }
    field->update();
}

// ---- Keyboard focus loop ------------------------------------------------------------------

void AppMainCntlrWindowUI::appendTag(QList<QWidget*>& list, int tag) const
{
    QWidget* view = itemWithTag(tag);
    // A control outside the main window is left out, for example while checkConnect() has parked
    // the content. Setting it as the next key view would lead the Tab key out of the window.
    if (view && view->window() == mWindow)
        list.append(view);
}

QList<QWidget*> AppMainCntlrWindowUI::targetViewsTopScanSetting() const
{
    QList<QWidget*> list;
    // The order of the tags is the order of the Tab key. Disabled controls stay in the list;
    // changeKeyView() passes over them when it looks for one to focus.
    for (MainWindowTag tag : {MainWindowTag::ColorMode, MainWindowTag::PaperSize, MainWindowTag::Resolution, MainWindowTag::Sides, MainWindowTag::Deskew, MainWindowTag::TextDirection, MainWindowTag::UseDriverSetting, MainWindowTag::DriverSettingButton})
        appendTag(list, tag);
    return list;
}

bool AppMainCntlrWindowUI::pluginShowsSettingButton() const
{
    if (!mCntlr)
        return false;
    const auto job = mCntlr->curJobListMdl();
    if (!job)
        return false;
    // No job, no plugin or no value leads to false, because an invalid QVariant converts to false.
    return mCntlr->valueForPluginIDWithType(job->jList_PluginID().value_or(QString()), 5).toBool();
}

QList<QWidget*> AppMainCntlrWindowUI::targetViewsTopOutputSetting() const
{
    QList<QWidget*> list;
    if (!mCntlr || mCntlr->curScanModeType() != 1)
        return list;
    const auto settings = mCntlr->appSettingObj();
    // While the output settings are folded away the list is empty, so the Tab key does not stop at
    // controls the user cannot see.
    if (!settings || !settings->isSelectedOutputSetting())
        return list;
    QList<MainWindowTag> tags;
    switch (mCntlr->curFuncTypeApp()) {
    case 0: tags = {MainWindowTag::FreeFileName, MainWindowTag::FileNameRuleButton, MainWindowTag::FileFormat, MainWindowTag::FileOption, MainWindowTag::SaveFolder}; break;
    case 1: tags = {MainWindowTag::FreeFileName, MainWindowTag::FileNameRuleButton, MainWindowTag::FileFormat, MainWindowTag::FileOption}; break;
    case 2: tags = {MainWindowTag::Printer, MainWindowTag::PageLayout, MainWindowTag::PrintLayout}; break;
    case 3: tags = {MainWindowTag::SendApp, MainWindowTag::FreeFileName, MainWindowTag::FileNameRuleButton, MainWindowTag::FileFormat, MainWindowTag::FileOption, MainWindowTag::SaveFolder}; break;
    // This takes type 4 and any unlisted value; controls that are not in the window are dropped by
    // appendTag().
    default:
        tags = {MainWindowTag::FreeFileName, MainWindowTag::FileNameRuleButton, MainWindowTag::FileFormat, MainWindowTag::FileOption, MainWindowTag::LeaveFile, MainWindowTag::SaveFolder};
        if (pluginShowsSettingButton())
            tags << MainWindowTag::PluginSetting;
        break;
    }
    for (MainWindowTag tag : tags)
        appendTag(list, tag);
    return list;
}

QList<QWidget*> AppMainCntlrWindowUI::targetViewsScanning() const
{
    QList<QWidget*> list;
    if (!isThumbnailViewCollapsed()) {
        appendTag(list, PreviewTag::StripLeftArrow);
        appendTag(list, PreviewTag::StripRightArrow);
    }
    // These two are held as pointers and not found by tag, so they get the window test of
    // appendTag() here.
    if (mPreviewTopbar && mPreviewTopbar->window() == mWindow)
        list.append(mPreviewTopbar);
    // The page itself: the arrow keys scroll it.
    if (mPreviewScrollView && mPreviewScrollView->window() == mWindow)
        list.append(mPreviewScrollView);
    for (PreviewTag tag : {PreviewTag::ZoomIn, PreviewTag::Fit, PreviewTag::ZoomOut})
        appendTag(list, tag);
    // Pages can be rotated and deleted only in a free scan, so a job's scan leaves these buttons
    // out of the loop.
    if (mCntlr && mCntlr->curScanModeType() == 0) {
        for (PreviewTag tag : {PreviewTag::RotateLeft, PreviewTag::RotateRight, PreviewTag::Rotate180, PreviewTag::DeletePage})
            appendTag(list, tag);
    }
    for (PreviewTag tag : {PreviewTag::Pages, PreviewTag::ScanAgain, PreviewTag::Finish, PreviewTag::Help, PreviewTag::PageFraction})
        appendTag(list, tag);
    return list;
}

QList<QWidget*> AppMainCntlrWindowUI::targetViewsConfirmOutput() const
{
    QList<QWidget*> list;
    if (!mCntlr)
        return list;
    const bool freeScan = mCntlr->curScanModeType() == 0;
    const bool plugin = pluginShowsSettingButton();
    QList<MainWindowTag> tags;
    // A free scan still chooses its function and file name here, so those controls take part. For
    // a job the function is fixed, and the list of written names replaces the name field and the
    // rule.
    if (freeScan) {
        tags << MainWindowTag::OutputFunction;
        switch (mCntlr->curFuncTypeApp()) {
        case 0: tags << MainWindowTag::FileNameRule << MainWindowTag::FreeFileName << MainWindowTag::FileNameRuleButton << MainWindowTag::FileFormat << MainWindowTag::FileOption << MainWindowTag::SaveFolder; break;
        case 1: tags << MainWindowTag::FileNameRule << MainWindowTag::FreeFileName << MainWindowTag::FileNameRuleButton << MainWindowTag::FileFormat << MainWindowTag::FileOption; break;
        case 2: tags << MainWindowTag::Printer << MainWindowTag::PageLayout << MainWindowTag::PrintLayout; break;
        case 3: tags << MainWindowTag::SendApp << MainWindowTag::FileNameRule << MainWindowTag::FreeFileName << MainWindowTag::FileNameRuleButton << MainWindowTag::FileFormat << MainWindowTag::FileOption << MainWindowTag::SaveFolder; break;
        default:
            tags << MainWindowTag::FileNameRule << MainWindowTag::FreeFileName << MainWindowTag::FileNameRuleButton << MainWindowTag::FileFormat << MainWindowTag::FileOption << MainWindowTag::LeaveFile << MainWindowTag::SaveFolder;
            if (plugin)
                tags << MainWindowTag::PluginSetting;
            break;
        }
    } else {
        switch (mCntlr->curFuncTypeApp()) {
        case 0: tags << MainWindowTag::JobFileName << MainWindowTag::SaveFolder; break;
        case 1: tags << MainWindowTag::JobFileName; break;
        case 2: tags << MainWindowTag::Printer << MainWindowTag::PageLayout << MainWindowTag::PrintLayout; break;
        case 3: tags << MainWindowTag::SendApp << MainWindowTag::JobFileName << MainWindowTag::SaveFolder; break;
        default:
            tags << MainWindowTag::JobFileName << MainWindowTag::LeaveFile << MainWindowTag::SaveFolder;
            if (plugin)
                tags << MainWindowTag::PluginSetting;
            break;
        }
    }
    // These end the loop in both modes, after the controls of the function.
    tags << MainWindowTag::ConfirmCancel << MainWindowTag::ConfirmExecute << MainWindowTag::BackToScan;
    for (MainWindowTag tag : tags)
        appendTag(list, tag);
    return list;
}

QList<QWidget*> AppMainCntlrWindowUI::keyViewListForState() const
{
    QList<QWidget*> list;
    // Tested before the controller and the state: while this view is shown the usual controls are
    // out of the window, and the retry button is the one useful stop.
    if (isUnconnectionViewShown()) {
        if (QWidget* retry = PelUtilsMethod::itemInViewFromTag(mUnconnectionView, MainWindowTag::NotConnectedRetry))
            list.append(retry);
        return list;
    }
    if (!mCntlr)
        return list;
    const int s = state();
    if (inRange(s, 0, 99)) {
        const auto scan = mCntlr->curScnMdlApp();
        const bool fullAuto = scan && scan->isFullAutoMode();
        const auto settings = mCntlr->appSettingObj();
        const bool scanOpen = settings && settings->isSelectedScanSetting();
        // The first row of the job table has no title, function, confirm or output controls to
        // visit, so its list is shorter and does not ask for the output settings.
        if (mCntlr->selectedIndexOfMainJobTableView() == 0) {
            for (MainWindowTag tag : {MainWindowTag::JobTable, MainWindowTag::AddJob, MainWindowTag::Start, MainWindowTag::ScannerKey, MainWindowTag::ContinuousScan, MainWindowTag::FullAuto})
                appendTag(list, tag);
            // Full automatic mode takes the scan settings out of the loop together with the
            // control that unfolds them, even if they were left open.
            if (!fullAuto) {
                appendTag(list, MainWindowTag::ScanSettingsDisclosure);
                if (scanOpen)
                    list << targetViewsTopScanSetting();
            }
        } else {
            for (MainWindowTag tag : {MainWindowTag::JobTable, MainWindowTag::AddJob, MainWindowTag::Start, MainWindowTag::JobTitle, MainWindowTag::Function, MainWindowTag::ScannerKey, MainWindowTag::ConfirmOutput, MainWindowTag::ContinuousScan, MainWindowTag::FullAuto})
                appendTag(list, tag);
            if (fullAuto) {
                appendTag(list, MainWindowTag::OutputSettingsDisclosure);
            } else {
                appendTag(list, MainWindowTag::ScanSettingsDisclosure);
                appendTag(list, MainWindowTag::OutputSettingsDisclosure);
                if (scanOpen)
                    list << targetViewsTopScanSetting();
            }
            // Needs no test here, as the called method returns an empty list when the output
            // settings are closed.
            list << targetViewsTopOutputSetting();
        }
    } else if (inRange(s, 100, 105)) {
        list = targetViewsScanning();
    } else if (s == AppMainCntlr::kStateConfirm) {
        list = targetViewsConfirmOutput();
    }
    // States with neither a main, scanning nor confirm view, such as a running output, return an
    // empty list.
    return list;
}

void AppMainCntlrWindowUI::changeKeyView()
{
    const QList<QWidget*> list = keyViewListForState();
    if (isUnconnectionViewShown()) {
        KD_Func::setNextKeyViewsAtWindow(mWindow, list);
        if (!list.isEmpty())
            list.first()->setFocus();
        return;
    }
    KD_Func::setNextKeyViewsAtWindow(mWindow, list);
    // The focus counts as usable only when its widget is in the new list and enabled; a control
    // left over from the state before fails the first test.
    auto usable = [&list](QWidget* view) { return view && list.contains(view) && view->isEnabled(); };
    QWidget* choice = nullptr;
    QWidget* current = mWindow->focusWidget();
    if (usable(current)) {
        // A focus that is still usable is kept, so a change of state does not pull the user out of
        // the field being edited.
        choice = current;
    } else {
        for (QWidget* view : list) {
            if (view->isEnabled()) {
                choice = view;
                break;
            }
        }
    }
    // If nothing in the list is enabled, or the list is empty, choice stays null and the focus is
    // left where it was.
    if (choice && choice != current)
        choice->setFocus();
}
