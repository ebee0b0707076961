/*
 * Builds a themed modal alert, lays it out by hand and turns the pressed button into an answer.
 * Texts, style and buttons have to be set before runModal, which measures them once, centres the
 * window over its owner and runs it; a click stores 1000 plus the button's position and closes the
 * dialog. KdThemedAlertPresenter maps that code to the result a request gives for the button. The
 * exported C function serves the data source, through the host presenter when one is set and
 * otherwise through a KdAlert on the main thread.
 */
#include "KdAlert.h"

#include "PelBundleAccess.h"

#include <atomic>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdControlsNotifications.h"
#include "KdFlip.h"
#include "KdTextField.h"
#include "KdUI.h"

KdAlertButtonView::KdAlertButtonView(const QString& title, QWidget* parent)
    : QPushButton(title, parent), mCell(int(kKdKindBlackControl), 0) {
    // With autoDefault on, a focused button would answer Return itself instead of leaving the key
    // to KdAlert::keyPressEvent.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

// The cell holds copies of the button's state, so this must run before the cell is drawn or its
// title is measured; a changed title or font does not reach it by itself.
void KdAlertButtonView::syncCell() {
    mCell.title = text();
    mCell.font = font();
    mCell.enabled = isEnabled();
    mCell.highlighted = isDown();
    mCell.on = false;
    mCell.lightsByGray = true;
}

void KdAlertButtonView::paintEvent(QPaintEvent*) {
    syncCell();
    QPainter painter(this);
    KdCellViewContext view;
    view.isFirstResponder = hasFocus();
    mCell.drawWithFrame(painter, QRectF(rect()), view);
}

namespace {

constexpr int kWidthInset = KdHUDGeometry::kLeft + KdHUDGeometry::kRight;  // 57
// The parts view: the window's content inset by 10 points vertically inside the HUD body,
// (28, 43, W - 57, Hc - 77) in y-up terms; its top lies 34 points below the window's top.
constexpr int kPartsTop = KdHUDGeometry::kTop + 10;
// 34 points above the parts view and 43 below it.
constexpr int kPartsHeightInset = 77;
constexpr int kTextWrap = 300;  // the width the texts wrap at before the themed layout

}  // namespace

// The height of 150 is only a start value, as layoutAlertParts fixes the real size. The parts are
// children of the parts view, so Qt deletes them with the window.
KdAlert::KdAlert(QWidget* parent) : KdAlertWindow(QRect(0, 0, kColumnWidth, 150), parent) {
    mPartsView = new QWidget(contentView());
    mMessageField = new KdStaticTextField(mPartsView);
    mMessageField->setStaticTextControlKind(4352);
    mMessageField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mMessageField->setWordWrap(true);
    mInformationField = new KdStaticTextField(mPartsView);
    mInformationField->setStaticTextControlKind(4352);
    mInformationField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mInformationField->setWordWrap(true);
    QFont small = mInformationField->font();
    // Two points smaller than the field's own font but at least 8: 13 becomes 11 and 9 becomes 8.
    // A font sized in pixels reports -1 here and also ends at 8.
    small.setPointSizeF(std::max<qreal>(small.pointSizeF() - 2, 8));
    mInformationField->setFont(small);
    mImageView = new QLabel(mPartsView);
}

KdAlert::~KdAlert() = default;

QWidget* KdAlert::messageField() const { return mMessageField; }
QWidget* KdAlert::informativeField() const { return mInformationField; }

void KdAlert::setMessageText(const QString& text) { mMessageField->setText(text); }
void KdAlert::setInformativeText(const QString& text) { mInformationField->setText(text); }
void KdAlert::setAlertStyle(int style) { mStyle = style; }

QPushButton* KdAlert::addButtonWithTitle(const QString& title, const QString& keyEquivalent) {
    auto* button = new KdAlertButtonView(title, mPartsView);
    // Taken before the append, so the first button gets 1000 and the second 1001.
    const int code = kFirstButtonReturn + int(mButtons.size());
    connect(button, &QPushButton::clicked, this, [this, code] {
        // Stored before done() closes the dialog, because runModal returns mResult.
        mResult = code;
        done(code);
    });
    mButtons.append(button);
    // Must grow in step with mButtons: keyPressEvent uses an index found in this list to pick the
    // button.
    mKeyEquivalents.append(keyEquivalent);
    return button;
}

// The flag chooses the field whose font is measured, true for the message and false for the
// informative text. The weight is bold in both cases.
int KdAlert::textWidth(const QString& text, bool bold) const {
    QFont f = bold ? mMessageField->font() : mInformationField->font();
    f.setBold(true);
    return int(std::ceil(QFontMetricsF(f).horizontalAdvance(text)));
}

int KdAlert::textHeight(const QString& text, int width, bool bold) const {
    // An empty text takes no height, but the 10-point gap after it stays in the column.
    if (text.isEmpty()) return 0;
    QFont f = bold ? mMessageField->font() : mInformationField->font();
    f.setBold(true);
    return QFontMetrics(f).boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height();
}

void KdAlert::layoutAlertParts() {
    const int cw = kColumnWidth;
    const QSizeF blackSize = KdUI::controlImageSizeWithKind(256);
    // Falls back to 25 points when the theme gives no height for the button image.
    const int hb = blackSize.height() > 0 ? int(blackSize.height()) : 25;
    const QImage icon = KdUI::imageWithAlertStyle(mStyle);
    const int iw = icon.isNull() ? 0 : int(KdUI::imageSize(icon).width());
    const int ih = icon.isNull() ? 0 : int(KdUI::imageSize(icon).height());

    // Buttons from right to left, the first (default) rightmost; each at least 120 points
    // and as wide as its title needs.
    int cursor = 8;
    // These positions are relative, and only their differences count. Two buttons of 120 points
    // get x = -122 and -252, so the row spans -252 to -2 and is 250 wide.
    int extentLeft = 0, extentRight = 0;
    bool extentEmpty = true;
    QList<int> xs;
    for (QPushButton* button : mButtons) {
        // The cast holds because addButtonWithTitle, the one place that fills mButtons, creates
        // this type.
        auto* themed = static_cast<KdAlertButtonView*>(button);
        themed->syncCell();
        const qreal titleWidth = KdTextStyle::sizeOfString(button->text(), themed->cell().dictForAttributedString()).width();
        // A title 100.3 points wide gives 101 + 24 = 125; one of 96 points or less gets the
        // minimum of 120.
        const int w = std::max(kMinimumButtonWidth, int(std::ceil(titleWidth)) + 24);
        const int x = cursor - (w + 10);
        cursor = x;
        button->resize(w, hb);
        xs.append(x);
        extentLeft = extentEmpty ? x : std::min(extentLeft, x);
        extentRight = extentEmpty ? x + w : std::max(extentRight, x + w);
        extentEmpty = false;
    }

    // The texts as the column gives them before the themed layout: wrapped at a fixed width.
    const int msgW0 = std::min(textWidth(mMessageField->text(), true), kTextWrap);
    const int infoW0 = std::min(textWidth(mInformationField->text(), false), kTextWrap);
    // A text 150 points wide gets 227; one of 300 or more gets 377, within the cap of 400. The
    // heights below are measured at this final width.
    const int msgW = std::min(msgW0 + 77, cw - 20);
    const int infoW = std::min(infoW0 + 77, cw - 20);
    const int msgH = textHeight(mMessageField->text(), msgW, true);
    const int infoH = textHeight(mInformationField->text(), infoW, false);

    // Together with b this makes the button row end at the bottom edge of the parts view. With
    // heights of 20, 40 and 32 for the texts and icon and 25 for the buttons, s is 189 and b is
    // 35, so the window is 224 high and the parts view 147; the row starts at 122 and ends at 147.
    // Change these numbers only together with kPartsHeightInset.
    const double s = 67 + msgH + 10 + infoH + 10 + ih + 10;
    const int b = mButtons.isEmpty() ? 0 : 10 + hb;
    // Must come before the two geometry calls, which read the new size. The width is 420 + 57 =
    // 477, so the parts view is as wide as the column.
    setFixedSize(cw + kWidthInset, int(s + b));
    contentView()->setGeometry(rect());
    mPartsView->setGeometry(KdHUDGeometry::kLeft, kPartsTop, width() - kWidthInset, height() - kPartsHeightInset);

    // The column fills the parts view top-down: message, informative text, icon, buttons,
    // each centred on the column.
    int y = 0;
    mMessageField->setGeometry(int((cw - msgW) * 0.5), y, msgW, msgH);
    y += msgH + 10;
    mInformationField->setGeometry(int((cw - infoW) * 0.5), y, infoW, infoH);
    y += infoH + 10;
    mImageView->setGeometry(int((cw - iw) * 0.5), y, iw, ih);
    mImageView->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
    static const char* const kIconNames[] = {"Alert_Icon_Warning", "Alert_Icon_Informational", "Alert_Icon_Critical"};
    // The clamp keeps a style outside 0 to 2 from reading past the table of names.
    mImageView->setAccessibleName(
        PelBundleAccess::localizedString(QString::fromLatin1(kIconNames[std::clamp(mStyle, 0, 2)])));
    y += ih + 10;
    // The button row is centred on the same column as the texts.
    const int shift = int(std::ceil((cw - (extentRight - extentLeft)) * 0.5));
    for (int i = 0; i < mButtons.size(); ++i) mButtons[i]->move((xs[i] - extentLeft) + shift, y);
}

namespace {

// The window an alert belongs to: the modal window on top, else the active one, else the
// application's first shown window; none when the application shows no window.
QWidget* alertParentWindow(const QWidget* alert) {
    // Also rejects null, so the lookups below need no check of their own, and the alert itself,
    // which cannot be its own parent.
    auto usable = [alert](QWidget* w) {
        return w && w != alert && w->isVisible() && !w->isMinimized() && w->windowType() != Qt::Popup &&
               w->windowType() != Qt::ToolTip;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) return modal->window();
    if (QWidget* active = QApplication::activeWindow(); usable(active)) return active->window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Tool windows are passed over only in this last search; an active one is still accepted
        // above.
        if (usable(top) && top->windowType() != Qt::Tool) return top;
    }
    return nullptr;
}

}  // namespace

int KdAlert::runModal() {
    // Clears the answer of an earlier run, so closing without a button gives 0.
    mResult = 0;
    // Windows that step aside for an alert (the process window) do so first.
    kdPostValue(kKdAlertRunModalNotification, true);
    // Over the window it belongs to and centred on it, so the window manager keeps it there.
    if (!parentWidget()) {
        // The flags are passed along because setParent without them would turn the alert into a
        // child widget inside the owner.
        if (QWidget* owner = alertParentWindow(this)) setParent(owner, windowFlags());
    }
    // Has to precede the centring, which uses the final window size.
    layoutAlertParts();
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft() + (pos() - frameGeometry().topLeft()));
    }
    kd::runModal(*this);
    kdPostValue(kKdAlertRunModalNotification, false);
    return mResult;
}

void KdAlert::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    QString equivalent;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) equivalent = QStringLiteral("\r");
    if (key == Qt::Key_Escape) equivalent = QStringLiteral("\x1b");
    if (!equivalent.isEmpty()) {
        // Finds the first button with this key; a later one with the same key can only be clicked.
        const qsizetype index = mKeyEquivalents.indexOf(equivalent);
        if (index >= 0) mButtons[index]->click();
        // Accepted even when no button matches. Passed on to QDialog, Escape would close an alert
        // that offers no button for it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

KdThemedAlertPresenter& KdThemedAlertPresenter::shared() {
    static KdThemedAlertPresenter presenter;
    return presenter;
}

void KdThemedAlertPresenter::install() { KD_Message::setThemedPresenter(&shared()); }

namespace {
// Atomic because the data source's entry reads it on whatever thread calls it. The pointer is not
// owned, so the presenter must outlive its use here.
std::atomic<KdAlertPresenter*> gHostAlertPresenter{nullptr};
}  // namespace

void KdThemedAlertPresenter::setHostAlertPresenter(KdAlertPresenter* presenter) { gHostAlertPresenter = presenter; }
KdAlertPresenter* KdThemedAlertPresenter::hostAlertPresenter() { return gHostAlertPresenter.load(); }

std::optional<int> KdThemedAlertPresenter::runModal(const KdAlertRequest& request) {
    // Creates a widget directly, with no change of thread, so this must be called on the main
    // thread.
    KdAlert alert;
    alert.setMessageText(request.messageText);
    alert.setInformativeText(request.informativeText);
    alert.setAlertStyle(request.style);
    for (const KdAlertButton& button : request.buttons) alert.addButtonWithTitle(button.title, button.keyEquivalent);
    const int code = alert.runModal();
    const int index = code - KdAlert::kFirstButtonReturn;
    // An alert closed without a button gives code 0 and so index -1000, which becomes no answer.
    if (index < 0 || index >= request.buttons.size()) return std::nullopt;
    return request.buttons[index].result;
}

// ---- The data source's entry -----------------------------------------------------------------

extern "C" __attribute__((visibility("default"), weak)) int32_t KdAlert_isWindowless(void) {
    return KdThemedAlertPresenter::hostAlertPresenter() != nullptr ? 1 : 0;
}

// Weak, so a program that brings its own handler for the data source's alerts (a test host)
// keeps it.
extern "C" __attribute__((visibility("default"), weak)) int32_t KdAlert_runModal(const KdHostAlertRequest* request) {
    // A record shorter than this struct is turned away before its other fields are read; a longer
    // one is accepted.
    if (!request || request->size < sizeof(KdHostAlertRequest)) return kKdAlertHostNotShown;
    if (KdAlertPresenter* presenter = KdThemedAlertPresenter::hostAlertPresenter()) {
        // Answered at once on the calling thread: no window, nothing to wait for.
        static constexpr int32_t kAnswers[3] = {1, 0, -1};
        KdAlertRequest alert;
        alert.messageText = QString::fromUtf8(request->messageText ? request->messageText : "");
        alert.informativeText = QString::fromUtf8(request->informativeText ? request->informativeText : "");
        alert.style = request->style;
        alert.themed = true;
        // Matches the three entries of kAnswers: a count of 5 is cut to 3, and a negative one
        // gives no buttons.
        const int count = std::clamp<int>(request->buttonCount, 0, 3);
        for (int i = 0; i < count; ++i)
            alert.buttons.append(KdAlertButton{QString::fromUtf8(request->buttons[i] ? request->buttons[i] : ""),
                                               kAnswers[i], i == 0 ? QStringLiteral("\r") : QString()});
        // Runs on the calling thread and before the QApplication check, so this route also works
        // in a program without widgets.
        const std::optional<int> answer = presenter->runModal(alert);
        return answer ? int32_t(*answer) : kKdAlertHostNotShown;
    }
    // Widgets need a QApplication; a plain QCoreApplication does not pass this cast.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kKdAlertHostNotShown;
    int32_t answer = kKdAlertHostNotShown;
    // Refers to the caller's record and to the local answer, so this function must not return
    // before the lambda has run, on whichever thread that happens.
    auto run = [request, &answer] {
        KdAlert alert;
        alert.setMessageText(QString::fromUtf8(request->messageText ? request->messageText : ""));
        alert.setInformativeText(QString::fromUtf8(request->informativeText ? request->informativeText : ""));
        alert.setAlertStyle(request->style);
        const int count = std::clamp<int>(request->buttonCount, 0, 3);
        // Return answers the default (first) button, Escape the second.
        for (int i = 0; i < count; ++i)
            alert.addButtonWithTitle(QString::fromUtf8(request->buttons[i] ? request->buttons[i] : ""),
                                     i == 0 ? QStringLiteral("\r") : i == 1 ? QStringLiteral("\x1b") : QString());
        static constexpr int32_t kAnswers[3] = {1, 0, -1};
        const int index = alert.runModal() - KdAlert::kFirstButtonReturn;
        // Codes 1000, 1001 and 1002 become 1, 0 and -1. Without a pressed button the answer stays
        // -2, which cannot be confused with the third button's -1.
        if (index >= 0 && index < count) answer = kAnswers[index];
    };
    if (kd::MainThread::isMainThread()) run();
    else kd::MainThread::performOnMainThread(run, true);
    return answer;
}
