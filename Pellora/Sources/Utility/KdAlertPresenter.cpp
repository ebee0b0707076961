/*
 * Builds a Qt dialog from a KdAlertRequest, runs it modally and answers the result stored with the
 * chosen button. Clicks and key presses both end in choose(), which records the result and closes
 * the dialog, and runModal reads it afterwards. Buttons are identified by their index in the
 * request, so the dialog keeps its own copy of it.
 */
#include "KdAlertPresenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Foundation/MainThread.h"

KdPlatformAlertDialog::KdPlatformAlertDialog(const KdAlertRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const QStyle::StandardPixmap pixmap = request.style == KdAlertRequest::Critical ? QStyle::SP_MessageBoxCritical
                                          : request.style == KdAlertRequest::Informational
                                              ? QStyle::SP_MessageBoxInformation
                                              : QStyle::SP_MessageBoxWarning;
    icon->setPixmap(style()->standardIcon(pixmap).pixmap(48, 48));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* headline = new QLabel(this);
    headline->setTextFormat(Qt::PlainText);
    headline->setText(request.messageText);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setObjectName(QStringLiteral("messageText"));
    auto* info = new QLabel(this);
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    info->setText(request.informativeText);
    info->setObjectName(QStringLiteral("informativeText"));
    texts->addWidget(headline);
    texts->addWidget(info);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    // The platform lays the first button out rightmost.
    for (qsizetype i = 0; i < request.buttons.size(); ++i) {
        auto* button = new QPushButton(request.buttons[i].title, this);
        // Qt would otherwise let a button answer Enter by itself; here keyPressEvent alone decides
        // from the key equivalents.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { choose(static_cast<int>(i)); });
        buttons_.append(button);
    }
    // Buttons 0, 1, 2 are added as 2, 1, 0, while buttons_ keeps the request order.
    for (qsizetype i = buttons_.size(); i-- > 0;) buttonRow->addWidget(buttons_[i]);
    layout->addLayout(buttonRow);
}

void KdPlatformAlertDialog::choose(int index) {
    chosen_ = request_.buttons[index].result;
    done(QDialog::Accepted);
}

void KdPlatformAlertDialog::keyPressEvent(QKeyEvent* event) {
    QString key;
    // Enter on the numeric keypad arrives with KeypadModifier; other modifiers leave the key to
    // QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = QStringLiteral("\r");
        if (event->key() == Qt::Key_Escape) key = QStringLiteral("\x1b");
    }
    if (key.isEmpty()) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Accepted even when no button matches, so that QDialog does not close the alert on Escape
    // without a choice.
    event->accept();
    for (qsizetype i = 0; i < request_.buttons.size(); ++i) {
        if (request_.buttons[i].keyEquivalent == key) {
            choose(static_cast<int>(i));
            return;
        }
    }
}

std::optional<int> KdPlatformAlertPresenter::runModal(const KdAlertRequest& request) {
    // Widgets need a QApplication, not just a QCoreApplication. KD_Message turns this empty answer
    // into kResultRefused.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
    KdPlatformAlertDialog dialog(request, QApplication::activeWindow());
    kd::runModal(dialog);
    // A dialog closed without a choice, for example from its title bar, counts as the first
    // button, or as 1 when there are no buttons.
    return dialog.chosenResult().value_or(request.buttons.isEmpty() ? 1 : request.buttons.front().result);
}
