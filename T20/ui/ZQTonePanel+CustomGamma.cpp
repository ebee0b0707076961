// The tone panel: the custom gamma panel, where the user adds and removes
// named gamma sets. The panel works on a copy of the list in the preferences file and
// writes it back only when it ends with OK.
#include "ui/ZQTonePanel.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <array>

#include "CDataSourcePreferences.h"
#include "CapValueFunctions.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQGammaCurveView.h"
#include "ui/ZQToneCustomGamma.h"
#include "ui/ZQToneStrings.h"
#include "ui/ZQUIClasses.h"

namespace {

enum : int {
    kTagOK = +ZQTag::SheetOK,
    kTagName = +ZQTag::CustomGammaName,
    kTagAdd = +ZQTag::CustomGammaAdd,
    kTagRemove = +ZQTag::CustomGammaRemove,
    kTagList = +ZQTag::CustomGammaList,
};

// containsCustomGammaDataNames's answer for a reserved title.
constexpr int kReservedName = ZQTonePanel::kReservedName;

// A null widget and a widget without the property both give 0, so 0 stands for "no tag" wherever
// the result is compared or returned.
int Tag(const QWidget* w) { return w != nullptr ? w->property("tag").toInt() : 0; }

// Output equals input: entry 0 holds 0, entry 200 holds 200. Above 127 the cast to char may turn
// negative, but the byte stored is the same, and the curve is read as bytes.
QByteArray IdentityCurve() {
    QByteArray curve(256, '\0');
    for (int i = 0; i < 256; ++i) curve[i] = char(i);
    return curve;
}

// A read that does not deliver exactly 256 bytes gives the identity curve, so a partly filled
// buffer does not get into a set.
QByteArray CurveOf(CCapPool* pool, uint16_t cap) {
    QByteArray curve(256, '\0');
    if (GetCapStrValueBounded(pool, cap, curve.data(), 256) != 256) return IdentityCurve();
    return curve;
}

}  // namespace

// Call it once the panel exists. Each connection has the widget itself as context and ends with
// it, but the lambdas hold a plain this, so the controller must live as long as the panel's
// controls can send signals.
void ZQTonePanel::wireCustomGammaActions() {
    QWidget* panel = customGammaPanel;
    if (panel == nullptr) return;
    for (int tag : {kTagAdd, kTagRemove}) {
        if (auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(panel, tag)))
            QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { changeCustomGammaItems(button); });
    }
    // Every button other than Add and Remove ends the panel, and its tag becomes the result. A new
    // button put on the panel would therefore close it too, unless it is left out here.
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        const int tag = Tag(button);
        if (tag != kTagAdd && tag != kTagRemove)
            QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { exitCustomGammaPanel(button); });
    }
    if (auto* list = qobject_cast<QListWidget*>(ViewWithTag(panel, kTagList)))
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] { customGammaTableViewSelectionDidChange(); });
    if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(panel, kTagName)))
        QObject::connect(field, &QLineEdit::textChanged, field, [this] { customGammaControlTextDidChange(); });
}

// Add needs a name that is not blank after trimming and room in the list; Remove needs a selected
// row. changeCustomGammaItems tests the same conditions again before it acts, so the two places
// must be changed together.
void ZQTonePanel::syncCustomGammaUI() {
    QWidget* panel = customGammaPanel;
    if (panel == nullptr) return;
    const QString name = GetItemString(panel, kTagName).trimmed();
    SetItemEnabled(panel, kTagAdd, !name.isEmpty() && customGammaWorkingList.size() < kZQCustomGammaMaxSets);
    auto* list = qobject_cast<QListWidget*>(ViewWithTag(panel, kTagList));
    SetItemEnabled(panel, kTagRemove, list != nullptr && !list->selectedItems().isEmpty());
}

void ZQTonePanel::customGammaTableViewSelectionDidChange() {
    QWidget* panel = customGammaPanel;
    auto* list = qobject_cast<QListWidget*>(ViewWithTag(panel, kTagList));
    if (list == nullptr) return;
    // List rows and working list entries have the same index, because selectCustomGammaItem fills
    // the list in that order. The visibility test keeps the name field untouched while the panel
    // is still being set up.
    if (panel->isVisible() && list->currentRow() >= 0 && !list->selectedItems().isEmpty())
        SetItemString(panel, kTagName,
                      customGammaWorkingList.value(list->currentRow()).toMap().value(ZQCustomGammaKey::Name).toString());
    syncCustomGammaUI();
}

void ZQTonePanel::customGammaControlTextDidChange() { syncCustomGammaUI(); }

// Shows the working list afresh after a change or at the start, with no row selected and a
// proposed name in the field. It has to follow every edit of customGammaWorkingList, or the rows
// no longer match its indexes.
void ZQTonePanel::selectCustomGammaItem() {
    QWidget* panel = customGammaPanel;
    if (auto* list = qobject_cast<QListWidget*>(ViewWithTag(panel, kTagList))) {
        // Clearing the list would otherwise run the selection handler in the middle of the
        // rebuild. As that handler is silenced, syncCustomGammaUI is called by hand at the end.
        const QSignalBlocker quiet(list);
        list->clear();
        for (const QVariant& set : customGammaWorkingList) list->addItem(set.toMap().value(ZQCustomGammaKey::Name).toString());
        list->clearSelection();
        list->setCurrentRow(-1);
    }
    SetItemString(panel, kTagName, untitledGammaDataName());
    if (QWidget* field = ViewWithTag(panel, kTagName)) field->setFocus(Qt::OtherFocusReason);
    syncCustomGammaUI();
}

// Takes a snapshot of the current capabilities as a set. Bits 0 to 3 of the method say whether
// front channels 0 to 3 use a curve (1) or a gamma value (0), and bits 4 to 7 say the same for the
// back. With method 0x21, bits 0 and 5 are set: front channel 0 and back channel 1 store their
// curves, the others their gamma values.
QVariantMap ZQTonePanel::customGammaSetFromSettings(const QString& name) const {
    const uint32_t method = GetCapUIntValue(settings(), CCAP_KDIM_GAMMAMETHOD);
    QVariantMap set;
    set.insert(ZQCustomGammaKey::Name, name);
    set.insert(ZQCustomGammaKey::GammaMethod, method);
    // Every key gets a neutral value first. The loop below fills only one of gamma or curve per
    // channel and side, and may skip channels, yet loadCustomGammaSet reads all the keys.
    for (int c = 0; c < 4; ++c) {
        set.insert(ZQCustomGammaKey::FrontGamma[c], 1.0f);
        set.insert(ZQCustomGammaKey::BackGamma[c], 1.0f);
        set.insert(ZQCustomGammaKey::FrontCurve[c], IdentityCurve());
        set.insert(ZQCustomGammaKey::BackCurve[c], IdentityCurve());
    }
    // With a prescan image the palette offers only the channels of the previewed page; the
    // back of the set then takes those front values too.
    int first = 0;
    int last = 3;
    const bool image = mPreview.hasScanImage();
    if (image) {
        // An RGB preview limits the copy to channels 1 to 3, any other pixel type to channel 0.
        // Channels left out keep the neutral values set above.
        if (GetCapSIntValue(settings(), ICAP_PIXELTYPE) == TWPT_RGB) first = 1;
        else last = 0;
    }
    for (int c = first; c <= last; ++c) {
        // This relies on the four gamma capabilities having consecutive numbers in channel order,
        // and likewise the four curve capabilities.
        const uint16_t gammaCap = uint16_t(CCAP_KDIM_GRAYGAMMA + c);
        const uint16_t curveCap = uint16_t(CCAP_KDIM_GRAYCURVE + c);
        if ((method >> c) & 1u) set.insert(ZQCustomGammaKey::FrontCurve[c], CurveOf(settings(), curveCap));
        else set.insert(ZQCustomGammaKey::FrontGamma[c], GetCapFloatValue(settings(), gammaCap));
        const uint16_t backGammaCap = image ? gammaCap : kdBackSideCap(gammaCap);
        const uint16_t backCurveCap = image ? curveCap : kdBackSideCap(curveCap);
        if ((method >> (c + 4)) & 1u) set.insert(ZQCustomGammaKey::BackCurve[c], CurveOf(settings(), backCurveCap));
        else set.insert(ZQCustomGammaKey::BackGamma[c], GetCapFloatValue(settings(), backGammaCap));
    }
    return set;
}

// Edits only the working list; the preferences file is not touched before the panel ends with OK.
// An early return leaves the list, the selection and the OK button as they were.
void ZQTonePanel::changeCustomGammaItems(QWidget* sender) {
    QWidget* panel = customGammaPanel;
    if (panel == nullptr) return;
    const int tag = Tag(sender);
    if (tag == kTagAdd) {
        const QString name = GetItemString(panel, kTagName).trimmed().left(kZQCustomGammaNameLength);
        if (name.isEmpty() || customGammaWorkingList.size() >= kZQCustomGammaMaxSets) return;
        const int i = containsCustomGammaDataNames(name);
        // The reserved answer is not a list index, so it must be dealt with before i is used as
        // one.
        if (i == kReservedName) {
            mDialogs->runCustomGammaAlert(kd::formatString(ZQToneLocalized("CustomGammaNotUsed Message"), {name}),
                                       ZQToneLocalized("CustomGammaNotUsed Info"), ZQToneLocalized("OK"), QString());
            return;
        }
        // An existing name is replaced only when the alert returns 1, its answer for the first
        // button. The set then keeps its place in the list instead of moving to the end.
        if (i >= 0 && mDialogs->runCustomGammaAlert(kd::formatString(ZQToneLocalized("CustomGammaAlreadyExistence Message"), {name}),
                                                 ZQToneLocalized("CustomGammaAlreadyExistence Info"), ZQToneLocalized("OK"),
                                                 ZQToneLocalized("Cancel")) != 1)
            return;
        const QVariantMap set = customGammaSetFromSettings(name);
        if (i >= 0) customGammaWorkingList[i] = set;
        else customGammaWorkingList.append(set);
        // Only the latest added name is kept. It may be removed again before OK, which is why
        // runModalCustomGammaPanel looks it up once more.
        customGammaRememberedName = name;
    } else if (tag == kTagRemove) {
        auto* list = qobject_cast<QListWidget*>(ViewWithTag(panel, kTagList));
        // The current row can outlive the selection in a QListWidget, so the row counts only while
        // something is selected.
        const int row = list != nullptr && !list->selectedItems().isEmpty() ? list->currentRow() : -1;
        if (row < 0 || row >= customGammaWorkingList.size()) return;
        const QString name = customGammaWorkingList.at(row).toMap().value(ZQCustomGammaKey::Name).toString();
        if (mDialogs->runCustomGammaAlert(kd::formatString(ZQToneLocalized("RemoveCustomGammaMessage"), {name}), QString(),
                                       ZQToneLocalized("OK"), ZQToneLocalized("Cancel")) != 1)
            return;
        customGammaWorkingList.removeAt(row);
    } else {
        return;
    }
    selectCustomGammaItem();
    // The panel opens with OK disabled; a completed add or remove is what makes it available.
    SetItemEnabled(panel, kTagOK, true);
}

// Returns the tag of the button that ended the panel, or 0 when there is no panel. The name stays
// null unless the panel ended with OK and the set added last is still in the list;
// changeGammaControls tests for null to decide whether to select a set.
int ZQTonePanel::runModalCustomGammaPanel(QString* name) {
    if (name != nullptr) *name = QString();
    QWidget* panel = customGammaPanel;
    if (panel == nullptr) return 0;
    std::optional<QVariantMap> preferences = CDataSourcePreferences::Read();
    customGammaWorkingList = preferences ? preferences->value(ZQCustomGammaKey::UserGammaDatas).toList() : QVariantList();
    SetItemEnabled(panel, kTagOK, false);
    // Any character, at most 32 of them; the field keeps its own filter.
    if (auto* field = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(panel, kTagName))) {
        field->setInvalidCharsInString(QString());
        field->setValidLength(kZQCustomGammaNameLength);
    }
    if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(panel, kTagName))) field->setMaxLength(kZQCustomGammaNameLength);
    // Without this, a name added in an earlier run could be handed back although nothing was added
    // in this one.
    customGammaRememberedName.clear();
    selectCustomGammaItem();

    const int result = mDialogs->runCustomGammaPanelLoop();
    if (result == kTagOK) {
        // Starts from the whole map read above, so the other preference keys are written back
        // along with the new list.
        QVariantMap stored = preferences ? *preferences : QVariantMap();
        stored.insert(ZQCustomGammaKey::UserGammaDatas, customGammaWorkingList);
        CDataSourcePreferences::Write(stored);
        // The lookup needs the working list, so it has to come before the list is cleared below.
        const int found = containsCustomGammaDataNames(customGammaRememberedName);
        if (name != nullptr && !customGammaRememberedName.isEmpty() && found >= 0 && found != kReservedName)
            *name = customGammaRememberedName;
    }
    customGammaWorkingList.clear();
    return result;
}

int ZQTonePanel::runCustomGammaPanelLoop() {
    QWidget* panel = customGammaPanel;
    // Preset to 0, so a loop that ends without exitCustomGammaPanel does not return the button of
    // an earlier run.
    customGammaResult = 0;
    QEventLoop loop;
    // Points to a local object, so it must be reset before this method returns;
    // exitCustomGammaPanel uses the pointer whenever it is not null.
    customGammaLoop = &loop;
    panel->show();
    panel->raise();
    panel->activateWindow();
    {
        kd::ModalSession session;
        loop.exec();
    }
    customGammaLoop = nullptr;
    panel->hide();
    return customGammaResult;
}

// The result is stored before the loop is told to exit, because runCustomGammaPanelLoop returns
// the stored field and not the value of exec. With no loop running, only the panel is hidden.
void ZQTonePanel::exitCustomGammaPanel(QWidget* sender) {
    if (customGammaPanel != nullptr) customGammaPanel->hide();
    customGammaResult = Tag(sender);
    if (customGammaLoop != nullptr) customGammaLoop->exit(customGammaResult);
}

// Returns 1 when the first button was clicked and 0 otherwise. An empty alternate title gives an
// alert with one button, whose answer the caller can ignore.
int ZQTonePanel::runCustomGammaAlert(const QString& message, const QString& info, const QString& button,
                                     const QString& alternate) {
    QMessageBox box(QMessageBox::Critical, QString(), message, QMessageBox::NoButton, mHost.mainWindow());
    box.setInformativeText(info);
    QPushButton* first = box.addButton(button, QMessageBox::AcceptRole);
    QPushButton* second = alternate.isEmpty() ? nullptr : box.addButton(alternate, QMessageBox::RejectRole);
    // Return belongs to the alternate button when there is one: overwriting a set must be
    // chosen on purpose.
    box.setDefaultButton(second != nullptr ? second : first);
    // Escape counts as the alternate button, so dismissing the question gives 0 and leaves the
    // list unchanged.
    if (second != nullptr) box.setEscapeButton(second);
    kd::runModal(box);
    return box.clickedButton() == first ? 1 : 0;
}
