/*
 * Finds the main window, looks up texts and tagged controls, and runs the preference panels and
 * their file dialogs. The main window comes from an override when one is set, otherwise from the
 * look-up function handed in. beginPanel and endPanel work as a pair around one list of shielded
 * parents, which keeps a plain parent shielded until its last panel has ended. A path chooser,
 * once set, is called in place of its file dialog.
 */
#include "PelPrefsSupport.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <cmath>

#include "AppMainCntlr.h"
#include "KD_Func.h"
#include "kd/WindowAccess.h"
#include "KdTextField.h"
#include "KdWindow.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"

namespace PelPrefsSupport {

namespace {

// The flag is kept apart from the pointer because the pointer turns null by itself when the window
// is destroyed. mainWindow() then answers null and does not fall back to the look-up.
QPointer<QWidget> sMainWindowOverride;
bool sHasOverride = false;
// A function's own static: the program sets it while the process starts.
std::function<QWidget*()>& mainWindowLookup()
{
    static std::function<QWidget*()> lookup;
    return lookup;
}
PathChooser sSaveChooser;
PathChooser sOpenChooser;

// Panels running over a parent that is not a KdWindow, with the parent each shields.
struct ShieldedPanel {
    // Both pointers become null when their widget is destroyed, which is how endPanel recognises
    // entries whose panel is gone.
    QPointer<QWidget> panel;
    QPointer<QWidget> parent;
};
QList<ShieldedPanel> sShieldedPanels;

// The save dialog lists only folders a save location may be chosen in, and no files.
class DisplayableFolderFilter : public QSortFilterProxyModel {
protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!fs)
            return true;
        const QModelIndex index = fs->index(row, 0, parent);
        const QString path = fs->filePath(index);
        return fs->isDir(index) && KD_Func::isDisplaysDirectory(path);
    }
};

}  // namespace

AppMainCntlr* appCntlr()
{
    return AppMainCntlr::sharedAppMainCntlr();
}

QWidget* mainWindow()
{
    if (sHasOverride)
        return sMainWindowOverride;
    const std::function<QWidget*()>& lookup = mainWindowLookup();
    return lookup ? lookup() : nullptr;
}

void setMainWindowLookup(std::function<QWidget*()> lookup)
{
    mainWindowLookup() = std::move(lookup);
}

void setMainWindowOverride(QWidget* window)
{
    sMainWindowOverride = window;
    sHasOverride = window != nullptr;
}

QString localized(const char* key)
{
    const QString k = QString::fromUtf8(key);
    const auto& lookup = pelModelEnv().localizedString;
    return lookup ? lookup(k) : k;
}

QWidget* item(QWidget* view, int tag)
{
    return view ? PelUtilsMethod::itemInViewFromTag(view, tag) : nullptr;
}

void setTag(QWidget* control, int tag)
{
    if (control)
        control->setProperty("tag", tag);
}

int tagOf(const QWidget* control)
{
    return control ? control->property("tag").toInt() : 0;
}

int fitWidth(const QWidget* control, double marginFrac)
{
    if (!control)
        return 0;
    const int textHeight = control->fontMetrics().height();
    int width = 0;
    if (auto* themed = dynamic_cast<const KdStaticTextField*>(control))
        width = themed->textWidth();
    else if (auto* label = qobject_cast<const QLabel*>(control))
        width = label->fontMetrics().horizontalAdvance(label->text());
    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
        width = button->fontMetrics().horizontalAdvance(button->text());
    // The margin grows with the font and is rounded up: a title 60 wide in a font 15 high with a
    // fraction of 0.5 needs 60 + ceil(7.5) = 68. A control of another kind gets the margin alone.
    return width + int(std::ceil(marginFrac * textHeight));
}

void setEnabledIfDiffers(QWidget* control, bool enabled)
{
    if (control && control->isEnabled() != enabled)
        control->setEnabled(enabled);
}

void beginPanel(QWidget* panel, QWidget* parent)
{
    if (!panel)
        return;
    // Controls without a text of their own are named by the label of their row.
    kd::ui::nameControlsByTheirLabels(panel);
    // Esc and Ctrl+W answer the panel as its Cancel button does.
    kd::ui::installCloseKeys(panel, [panel] {
        // The Cancel button is looked up by tag 0. While it is hidden or disabled, the keys click
        // nothing.
        auto* cancel = qobject_cast<QAbstractButton*>(item(panel, 0));
        if (cancel && cancel->isVisible() && cancel->isEnabled())
            cancel->click();
    });
    KD_Func::windowPositionAdjustment(panel, parent, KD_Func::kAlignCentre);
    auto* window = dynamic_cast<KdWindow*>(parent);
    if (parent && !window) {
        KdWindow::setShieldWindow(parent, true);
        // A panel begun again is not listed a second time; it keeps the parent of its first entry.
        const bool listed = std::any_of(sShieldedPanels.begin(), sShieldedPanels.end(),
                                        [&](const ShieldedPanel& e) { return e.panel == panel; });
        if (!listed)
            sShieldedPanels.append(ShieldedPanel{panel, parent});
    }
    KdWindow::beginModalWindow(panel, window, true, QRect());
}

void endPanel(QWidget* panel)
{
    if (!panel)
        return;
    // A line edit reports the end of its editing when it loses the focus, so a value still being
    // typed is handed over before the modality ends.
    if (QWidget* focus = panel->focusWidget())
        focus->clearFocus();
    KdWindow::endModalWindow(panel, true);
    QPointer<QWidget> parent;
    // Walking backwards keeps the remaining indices right while entries are removed. Entries whose
    // panel was destroyed are dropped on the way, but only the ended panel supplies the parent to
    // release.
    for (qsizetype i = sShieldedPanels.size() - 1; i >= 0; --i) {
        if (sShieldedPanels[i].panel == panel || !sShieldedPanels[i].panel) {
            if (sShieldedPanels[i].panel == panel)
                parent = sShieldedPanels[i].parent;
            sShieldedPanels.removeAt(i);
        }
    }
    // With two panels over the same parent, ending the first still finds the second's entry and
    // leaves the shield; ending the second finds none and takes it away.
    const bool stillShielded = std::any_of(sShieldedPanels.begin(), sShieldedPanels.end(),
                                           [&](const ShieldedPanel& e) { return e.parent == parent; });
    if (parent && !stillShielded)
        KdWindow::removeShieldWindow(parent);
}

void setSavePathChooser(PathChooser chooser)
{
    sSaveChooser = std::move(chooser);
}

void setOpenPathChooser(PathChooser chooser)
{
    sOpenChooser = std::move(chooser);
}

QString chooseSavePath(QWidget* parent, const QString& folder)
{
    if (sSaveChooser)
        return sSaveChooser(parent, folder);
    QFileDialog dialog(parent);
    // The folder filter set below works only in Qt's own dialog; a native one would ignore the
    // proxy model.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(folder);
    dialog.setNameFilter(QStringLiteral("*.plist"));
    dialog.setDefaultSuffix(QStringLiteral("plist"));
    // The dialog becomes the proxy's parent and deletes it with itself.
    dialog.setProxyModel(new DisplayableFolderFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString chooseOpenPath(QWidget* parent, const QString& folder)
{
    if (sOpenChooser)
        return sOpenChooser(parent, folder);
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontResolveSymlinks, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(folder);
    dialog.setNameFilter(QStringLiteral("*.plist"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

}  // namespace PelPrefsSupport
