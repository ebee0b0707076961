/*
 * Presents an alert by the first route that applies: an installed override, the host's own alert
 * function, or a Qt message box. The host and Qt routes number the answers alike by button
 * position, 1, 0 and -1, and return an empty optional when there is no usable answer.
 */
#include "Host/CAlertPresenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QPushButton>

#include <dlfcn.h>

#include <vector>

#include "Foundation/MainThread.h"

namespace {

// Not owned: whoever installs a presenter must keep it alive until another one or null replaces
// it.
CAlertPresenter* sOverride = nullptr;

// The request holds bare pointers into message, info and titles, so these must stay alive until
// proc returns. Any result other than 1, 0 or -1 becomes an empty optional.
std::optional<int> RunHostAlert(KdHostAlertProc proc, const SDSAlert& alert) {
    const QByteArray message = alert.messageText.toUtf8();
    const QByteArray info = alert.informativeText.toUtf8();
    std::vector<QByteArray> titles;
    for (int i = 0; i < alert.buttons.size() && i < 3; ++i) titles.push_back(alert.buttons[i].toUtf8());
    KdHostAlertRequest request{};
    request.size = sizeof request;
    request.messageText = message.constData();
    request.informativeText = info.constData();
    for (size_t i = 0; i < titles.size(); ++i) request.buttons[i] = titles[i].constData();
    request.buttonCount = static_cast<int32_t>(titles.size());
    request.style = alert.style;
    const int32_t result = proc(&request);
    if (result == 1 || result == 0 || result == -1) return result;
    return std::nullopt;
}

std::optional<int> RunQtAlert(const SDSAlert& alert) {
    // A QMessageBox needs a full QApplication; a core or GUI-only application object isn't enough.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    QMessageBox box;
    box.setIcon(alert.style == SDSAlert::Critical ? QMessageBox::Critical
                : alert.style == SDSAlert::Informational ? QMessageBox::Information
                                                           : QMessageBox::Warning);
    // Keeps Qt from reading markup into the text.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < alert.buttons.size() && i < 3; ++i)
        buttons.push_back(box.addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.empty()) box.setDefaultButton(buttons.front());
    kd::runModal(box);
    static constexpr int kResults[3] = {1, 0, -1};
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return kResults[i];
    // With no buttons given, closing the box counts as 1. With buttons, a close that matches none
    // of them gives no answer.
    return buttons.empty() ? std::optional<int>(1) : std::nullopt;
}

}  // namespace

void CAlertPresenter::SetOverride(CAlertPresenter* presenter) { sOverride = presenter; }
CAlertPresenter* CAlertPresenter::Override() { return sOverride; }

KdHostAlertProc CAlertPresenter::HostAlertProc() {
    // Searches the images loaded in the process; null means none of them exports the symbol.
    return reinterpret_cast<KdHostAlertProc>(::dlsym(RTLD_DEFAULT, kHostAlertSymbol));
}

bool CAlertPresenter::HostAnswersWithoutWindow() {
    const auto proc = reinterpret_cast<KdHostWindowlessProc>(::dlsym(RTLD_DEFAULT, kHostWindowlessSymbol));
    return proc != nullptr && proc() != 0;
}

bool CAlertPresenter::ProcessShowsNoWindows() {
    // This test comes first, so the platform name is read only once a QApplication exists.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

std::optional<int> CAlertPresenter::Present(const SDSAlert& alert, bool useHostAlert) {
    if (sOverride != nullptr) return sOverride->RunModal(alert);
    if (useHostAlert) {
        // Once the host has an alert function its answer is final: even an empty one doesn't fall
        // through to the Qt box.
        if (KdHostAlertProc proc = HostAlertProc()) return RunHostAlert(proc, alert);
    }
    return RunQtAlert(alert);
}
