/*
 * Builds and runs two-choice or one-choice warning boxes whose texts come from localisation
 * tables. RunZQEnhanceAlert asks ZQEnhanceAlertMessage and ZQEnhanceAlertInfo for the texts; both
 * go through ZQEnhanceLocalized, which picks the bundle anew on each call. The button that ended
 * the modal run is then turned into one of the two answer constants. Nothing is kept between
 * calls.
 */
#include "ui/ZQEnhanceAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "Foundation/Bundle.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"

namespace {

const QString kDataSourceBundleIdentifier = QStringLiteral("com.kestoElectronics.t20");

// Tries the bundle by identifier, then the one whose code holds ZQEnhanceLocalized, and falls back
// to the main bundle, so there is a bundle to ask in every case.
kd::Bundle& StringsBundle() {
    if (kd::Bundle* bundle = kd::Bundle::withIdentifier(kDataSourceBundleIdentifier)) return *bundle;
    if (kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&ZQEnhanceLocalized)))
        return *bundle;
    return kd::Bundle::main();
}

}  // namespace

QString ZQEnhanceLocalized(const QString& key) { return StringsBundle().localizedString(key, QString()); }

QString ZQEnhanceAlertMessage(const ZQEnhanceAlert& alert) {
    const QString text = ZQEnhanceLocalized(alert.messageKey);
    // Texts without the placeholder bypass kd::format and are returned as they stand.
    return text.contains(QStringLiteral("%@")) ? kd::format(text, alert.name) : text;
}

QString ZQEnhanceAlertInfo(const ZQEnhanceAlert& alert) {
    if (alert.infoKey.isEmpty()) return QString();
    const QString text = ZQEnhanceLocalized(alert.infoKey);
    return text.contains(QStringLiteral("%@")) ? kd::format(text, alert.name) : text;
}

int RunZQEnhanceAlert(const ZQEnhanceAlert& alert, QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(alert.critical ? QMessageBox::Critical : QMessageBox::Warning);
    box.setText(ZQEnhanceAlertMessage(alert));
    box.setInformativeText(ZQEnhanceAlertInfo(alert));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* ok = box.addButton(ZQEnhanceLocalized(QStringLiteral("OK")), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if (alert.withCancel) {
        cancel = box.addButton(ZQEnhanceLocalized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    }
    if (cancel != nullptr && alert.returnOnCancel) {
        // An auto-default button takes over the Return key when it gets the focus, so clearing the
        // default alone would not keep Return on Cancel.
        ok->setAutoDefault(false);
        ok->setDefault(false);
        box.setDefaultButton(cancel);
    } else {
        box.setDefaultButton(ok);
    }
    kd::runModal(box);
    if (box.clickedButton() == ok) return kZQEnhanceAlertOK;
    // Without a Cancel button, closing the box in another way also answers OK.
    return cancel != nullptr ? kZQEnhanceAlertCancel : kZQEnhanceAlertOK;
}
