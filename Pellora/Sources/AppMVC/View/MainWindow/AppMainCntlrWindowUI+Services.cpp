// The rest of the controller's window interface: control values by tag, the preview's
// placeholders, the offer sheet, window activity and the application's quit request.
#include "AppMainCntlrWindowUI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>

#include "AppMainCntlr.h"
#include "AppMainCntlrPreview.h"
#include "KdPreImageView.h"
#include "KdPreviewTopbar.h"
#include "KD_Func.h"
#include "PelRadioMatrix.h"
#include "PelSettingPopUps.h"
#include "EvernoteSheetTags.h"
#include "PelUtilsMethod.h"

void AppMainCntlrWindowUI::setNeedsDisplayMainContent()
{
    // update() only schedules a paint event, so several requests made in one turn of the event
    // loop end in a single redraw.
    if (QWidget* content = contentView())
        content->update();
}

void AppMainCntlrWindowUI::orderFrontMainWindow()
{
    // The window has to be visible before stacking and activation mean anything, so show() comes
    // first. raise() changes the stacking order and activateWindow() asks for the keyboard;
    // neither does the other's part.
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

// The scan workflow's calls go to the preview.
void AppMainCntlrWindowUI::displayOfPreview(int index, const QImage& preview, const QImage& thumbnail)
{
    mPreview->displayOfPreview(index, preview, thumbnail);
}

void AppMainCntlrWindowUI::renewTempArrayOfPre(unsigned pageCount)
{
    mPreview->renewTempArrayOfPre(int(pageCount));
}

void AppMainCntlrWindowUI::resetPreviewArea()
{
    mPreview->resetPreviewArea();
}

void AppMainCntlrWindowUI::selectDeviceBtnColumn(int column)
{
    if (auto* matrix = dynamic_cast<PelRadioMatrix*>(itemWithTag(MainWindowTag::ScannerKey)))
        matrix->selectCellAtColumn(column);
}

QVariant AppMainCntlrWindowUI::controlValue(int tag) const
{
    QWidget* control = itemWithTag(tag);
    // An invalid QVariant stands for "no such control", which callers can tell from an empty text
    // or from the index -1 of a pop-up without a selection.
    if (!control)
        return QVariant();
    if (auto* matrix = dynamic_cast<PelRadioMatrix*>(control))
        return matrix->selectedColumn();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    // The format pop-up is asked before the general combo box branch, so it answers with its
    // format tag and not with an index.
    if (auto* formats = dynamic_cast<PelFileFormatPopUp*>(control))
        return formats->selectedFormatTypeTag();
    if (auto* popUp = qobject_cast<QComboBox*>(control)) {
        if (popUp->isEditable())
            return popUp->currentText();
        // The application and format pop-ups answer their item's tag, the others the index.
        if (MainWindowTag(tag) == MainWindowTag::SendApp || MainWindowTag(tag) == MainWindowTag::FileFormat)
            return popUp->currentData(KD_Func::kTagRole);
        // This is -1 while nothing is selected. setControlValue ignores -1, so writing such a
        // value back leaves the selection as it is.
        return popUp->currentIndex();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isCheckable() ? QVariant(button->isChecked()) : QVariant(button->text());
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return QVariant();
}

// The types are tested in the same order as in controlValue, so a value read there comes back to
// the same branch here. A checkable button takes a bool; a plain push button's text can be read
// but is not written.
void AppMainCntlrWindowUI::setControlValue(int tag, const QVariant& value)
{
    QWidget* control = itemWithTag(tag);
    if (!control)
        return;
    if (auto* matrix = dynamic_cast<PelRadioMatrix*>(control)) {
        matrix->selectCellAtColumn(value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value.toString());
    } else if (auto* formats = dynamic_cast<PelFileFormatPopUp*>(control)) {
        const QSignalBlocker block(formats);
        formats->selectItemWithFormatTypeTag(value.toInt());
    } else if (auto* popUp = qobject_cast<QComboBox*>(control)) {
        // With its signals blocked the pop-up changes silently, so slots that handle a user's
        // choice do not run for a value set by the program.
        const QSignalBlocker block(popUp);
        if (popUp->isEditable()) {
            popUp->setEditText(value.toString());
        } else if (MainWindowTag(tag) == MainWindowTag::SendApp || MainWindowTag(tag) == MainWindowTag::FileFormat) {
            // findData gives -1 for a tag that no item carries; the present selection then stays.
            const int index = popUp->findData(value.toInt(), KD_Func::kTagRole);
            if (index >= 0)
                popUp->setCurrentIndex(index);
        } else if (value.toInt() >= 0 && value.toInt() < popUp->count()) {
            // With three items the values 0 to 2 are taken, while -1 or 3 change nothing.
            popUp->setCurrentIndex(value.toInt());
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->isCheckable())
            button->setChecked(value.toBool());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value.toString());
    }
}

void AppMainCntlrWindowUI::clearFirstResponder()
{
    if (QWidget* focus = mWindow->focusWidget())
        focus->clearFocus();
}

void AppMainCntlrWindowUI::showEvernoteOffer(const QString& text)
{
    if (auto* message = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(mEvernotePanel, EvernoteSheetTag::Message)))
        message->setText(text);
    for (EvernoteSheetTag tag : {EvernoteSheetTag::Cancel, EvernoteSheetTag::OK}) {
        auto* button = qobject_cast<QAbstractButton*>(PelUtilsMethod::itemInViewFromTag(mEvernotePanel, tag));
        if (!button)
            continue;
        // The sheet's buttons are wired anew for each offer. Without dropping the earlier
        // connections, one click on a second offer would report its answer twice. This also
        // removes connections to the button made elsewhere.
        button->disconnect();
        QObject::connect(button, &QAbstractButton::clicked, button, [this, tag] {
            // The panel goes before the controller hears the answer, because hasModalWindow()
            // counts a visible panel and would still report a modal window during the callback.
            mEvernotePanel->hide();
            if (mCntlr)
                mCntlr->registerEvernoteSheetDidEnd(tag == EvernoteSheetTag::OK ? 1 : 0);
        });
    }
    // show() returns at once; the answer reaches the controller later, through the click handlers
    // above, as 1 for OK and 0 for Cancel.
    mEvernotePanel->show();
}

bool AppMainCntlrWindowUI::isWindowActive(Window window) const
{
    const QWidget* w = window == Window::Main    ? static_cast<QWidget*>(mWindow)
                       : window == Window::About ? mAboutWindow
                                                 : prefsWindow();
    // The preferences window may not exist, so null simply counts as inactive.
    return w && w->isVisible() && w->isActiveWindow() && !w->isMinimized();
}

void AppMainCntlrWindowUI::performCloseWindow(Window window)
{
    if (window == Window::Main)
        mWindow->close();
    else if (window == Window::About)
        mAboutWindow->close();
    else if (QWidget* prefs = prefsWindow())
        prefs->close();
}

bool AppMainCntlrWindowUI::hasModalWindow() const
{
    // The process window is modal only for the main window, never for the application.
    const QWidget* modal = QApplication::activeModalWidget();
    // The offer sheet and the panel windows are asked separately, so they count whether or not Qt
    // lists them as the active modal widget.
    return (modal && modal != mProcessWindow) || mEvernotePanel->isVisible() || isPanelWindowShown();
}

void AppMainCntlrWindowUI::requestTerminate()
{
    // The controller has granted the quit and saved its settings: the loop ends now. A quit()
    // would first ask every window to close, and the main window's close box asks the
    // controller for the quit again, round and round.
    QApplication::exit(0);
}
