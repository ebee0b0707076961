#include "KdAlert.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdControlsNotifications.h"
#include "KdFlip.h"
#include "KdTextField.h"
#include "KdUI.h"

namespace {

// A button drawn as the theme's black control with its title in the title colour.
class KdAlertThemedButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        KdDrawFlags flags = kKdKindBlackControl | kKdDrawFlipped;
        if (isDown()) flags |= kKdDrawSelected;
        if (hasFocus()) flags |= kKdDrawFocus;
        if (!isEnabled()) flags |= kKdDrawDisabled;
        KdUI::drawControlWithFrame(painter, QRectF(rect()), flags);
        KdTextAttributes attrs;
        attrs.font = font();
        attrs.color = KdUI::controlTitleColor();
        attrs.shadow = KdUI::textShaowWithAlpha(1.0f);
        attrs.alignment = Qt::AlignHCenter;
        const QSizeF size = KdTextStyle::sizeOfString(text(), attrs);
        KdTextStyle::drawString(painter, text(), QRectF(0, (height() - size.height()) * 0.5, width(), size.height()),
                                attrs, false);
    }
};

constexpr int kContentLeft = 28;   // the body's inset from the window's left edge
constexpr int kContentTop = 34;    // and from its top (77 - 43)
constexpr int kWidthInset = 57;
constexpr int kTextWrap = 300;     // the width the texts wrap at before the themed layout

}  // namespace

KdAlert::KdAlert(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    mMessageField = new KdStaticTextField(this);
    mMessageField->setStaticTextControlKind(4352);
    mMessageField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mMessageField->setWordWrap(true);
    mInformationField = new KdStaticTextField(this);
    mInformationField->setStaticTextControlKind(4352);
    mInformationField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mInformationField->setWordWrap(true);
    QFont small = mInformationField->font();
    small.setPointSizeF(std::max<qreal>(small.pointSizeF() - 2, 8));
    mInformationField->setFont(small);
    mImageView = new QLabel(this);
    resize(kColumnWidth, 150);
}

KdAlert::~KdAlert() = default;

QWidget* KdAlert::messageField() const { return mMessageField; }
QWidget* KdAlert::informativeField() const { return mInformationField; }

void KdAlert::setMessageText(const QString& text) { mMessageField->setText(text); }
void KdAlert::setInformativeText(const QString& text) { mInformationField->setText(text); }
void KdAlert::setAlertStyle(int style) { mStyle = style; }

QPushButton* KdAlert::addButtonWithTitle(const QString& title, const QString& keyEquivalent) {
    auto* button = new KdAlertThemedButton(title, this);
    const int code = kFirstButtonReturn + int(mButtons.size());
    connect(button, &QPushButton::clicked, this, [this, code] {
        mResult = code;
        done(code);
    });
    button->setAutoDefault(false);
    mButtons.append(button);
    mKeyEquivalents.append(keyEquivalent);
    return button;
}

int KdAlert::textWidth(const QString& text, bool bold) const {
    QFont f = bold ? mMessageField->font() : mInformationField->font();
    f.setBold(true);
    return int(std::ceil(QFontMetricsF(f).horizontalAdvance(text)));
}

int KdAlert::textHeight(const QString& text, int width, bool bold) const {
    if (text.isEmpty()) return 0;
    QFont f = bold ? mMessageField->font() : mInformationField->font();
    f.setBold(true);
    return QFontMetrics(f).boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height();
}

void KdAlert::layoutAlertParts() {
    const int cw = kColumnWidth;
    const QSizeF blackSize = KdUI::controlImageSizeWithKind(256);
    const int hb = blackSize.height() > 0 ? int(blackSize.height()) : 25;
    const QImage icon = KdUI::imageWithAlertStyle(mStyle);
    const int iw = icon.isNull() ? 0 : int(KdUI::imageSize(icon).width());
    const int ih = icon.isNull() ? 0 : int(KdUI::imageSize(icon).height());

    // Buttons from right to left, the first (default) rightmost.
    int cursor = 8;
    int extentLeft = 0, extentRight = 0;
    bool extentEmpty = true;
    QList<int> xs;
    for (QPushButton* button : mButtons) {
        const int w = std::max(kMinimumButtonWidth, button->sizeHint().width());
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
    const int msgW = std::min(msgW0 + 77, cw - 20);
    const int infoW = std::min(infoW0 + 77, cw - 20);
    const int msgH = textHeight(mMessageField->text(), msgW, true);
    const int infoH = textHeight(mInformationField->text(), infoW, false);

    const double s = 67 + msgH + 10 + infoH + 10 + ih + 10;
    const int b = mButtons.isEmpty() ? 0 : 10 + hb;
    setFixedSize(cw + kWidthInset, int(s + b));

    // The column fills the body top-down: message, informative text, icon, buttons.
    int y = kContentTop;
    mMessageField->setGeometry(kContentLeft + int((cw - msgW) * 0.5), y, msgW, msgH);
    y += msgH + 10;
    mInformationField->setGeometry(kContentLeft + int((cw - infoW) * 0.5), y, infoW, infoH);
    y += infoH + 10;
    mImageView->setGeometry(kContentLeft + int((cw - iw) * 0.5), y, iw, ih);
    mImageView->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
    y += ih + 10;
    const int shift = int(std::ceil((cw - (extentRight - extentLeft)) * 0.5));
    for (int i = 0; i < mButtons.size(); ++i)
        mButtons[i]->move(kContentLeft + (xs[i] - extentLeft) + shift, y);
}

int KdAlert::runModal() {
    layoutAlertParts();
    mResult = 0;
    kdPostValue(kKdAlertRunModalNotification, true);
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
        const qsizetype index = mKeyEquivalents.indexOf(equivalent);
        if (index >= 0) mButtons[index]->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KdAlert::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KdFlip::beginUnflipped(painter, height());
    KdUI::drawHUDContentView(painter, QRectF(0, 0, width(), height()), QString(), nullptr);
}

KdThemedAlertPresenter& KdThemedAlertPresenter::shared() {
    static KdThemedAlertPresenter presenter;
    return presenter;
}

void KdThemedAlertPresenter::install() { KD_Message::setThemedPresenter(&shared()); }

std::optional<int> KdThemedAlertPresenter::runModal(const KdAlertRequest& request) {
    KdAlert alert;
    alert.setMessageText(request.messageText);
    alert.setInformativeText(request.informativeText);
    alert.setAlertStyle(request.style);
    for (const KdAlertButton& button : request.buttons) alert.addButtonWithTitle(button.title, button.keyEquivalent);
    const int code = alert.runModal();
    const int index = code - KdAlert::kFirstButtonReturn;
    if (index < 0 || index >= request.buttons.size()) return std::nullopt;
    return request.buttons[index].result;
}
