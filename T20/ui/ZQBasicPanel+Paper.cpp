// The settings window controller: the custom paper panel. The user names paper sizes of
// their own; saves and removals change only the panel's working list, which reaches the
// preferences file when the panel ends with OK.
#include <QAbstractButton>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include "CCapPool.h"
#include "CapValueFunctions.h"
#include "Foundation/Format.h"
#include "Foundation/MainThread.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQAreaGeometry.h"
#include "ui/ZQBasicPanel.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPaperList.h"
#include "ui/ZQPaperRecords.h"
#include "ui/ZQUIClasses.h"

namespace {

constexpr int kTagName = +ZQTag::CustomPaperName;
constexpr int kTagWidth = +ZQTag::CustomPaperWidth;
constexpr int kTagHeight = +ZQTag::CustomPaperHeight;
// The panel's own unit control. kTagPreferenceUnit below is the one in the preferences palette,
// which only supplies the starting unit.
constexpr int kTagUnit = +ZQTag::CustomPaperUnit;
constexpr int kTagSave = +ZQTag::CustomPaperSave;
constexpr int kTagRemove = +ZQTag::CustomPaperRemove;
constexpr int kTagTable = +ZQTag::CustomPaperTable;
constexpr int kTagPreferenceUnit = +ZQTag::Unit;
// Answer of containsOriginalPaperNames for the reserved item names.
constexpr int kReservedPaperName = 1000;

// A size field's value in 1/1200 inch (the cell's represented object).
const char* const kSizeProperty = "representedObject";

QTableWidget* Table(QWidget* panel) { return qobject_cast<QTableWidget*>(ViewWithTag(panel, kTagTable)); }

// The selected table row, or -1 without a table or a selection. Rows follow the order of
// temporaryData, so the result can index that list once its range is checked.
int SelectedRow(QWidget* panel) {
    QTableWidget* table = Table(panel);
    if (table == nullptr || table->selectionModel() == nullptr) return -1;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SetTextLimits(QWidget* field, const QString& allowed, int length) {
    auto* edit = dynamic_cast<ComKestoElectronicsT20FTextField*>(field);
    if (edit == nullptr) return;
    edit->setValidCharsInString(allowed);
    edit->setValidLength(length);
}

}  // namespace

void ZQBasicPanel::reloadCustomPaperTable() {
    QWidget* panel = customPaperPanel;
    QTableWidget* table = Table(panel);
    if (table == nullptr) return;
    // Rebuilding the rows must not report selection changes, or a half-filled table would write
    // its papers into the name and size fields. As no report comes, callers run syncCustomPaperUI
    // themselves afterwards.
    const QSignalBlocker quiet(table->selectionModel());
    table->clearContents();
    const int rows = numberOfRowsInCustomPaperTableView(table);
    table->setRowCount(rows);
    // The table takes ownership of each new item; clearContents above deleted the old ones.
    for (int row = 0; row < rows; ++row)
        table->setItem(row, 0, new QTableWidgetItem(customPaperTableViewObjectValue(table, row)));
    table->clearSelection();
}

// Runs the panel on a working copy of the stored papers and returns the tag of the button that
// closed it, or 0 without a panel. The name is filled only after OK, with the paper saved last if
// it is still in the list.
int ZQBasicPanel::runModalPaperEditPanel(QString* name) {
    if (name != nullptr) name->clear();
    QWidget* panel = customPaperPanel;
    if (panel == nullptr) return 0;
    CCapPool* pool = settings();
    ZQBasicPanel& state = *this;
    state.temporaryData = ZQPaperReadStoredPapers();

    // The size fields start with the whole scanner unless the current paper is found in one of the
    // lists.
    float width = GetCapFloatValue(pool, ICAP_PHYSICALWIDTH);
    float height = GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT);
    const int32_t paper = GetCapSIntValue(pool, CCAP_KDIM_PAPERSIZE);
    if (paper == kZQPaperTagCustom) {
        ZQNameRecord record{};
        GetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
        const QString current = ZQPaperNameFromRecord(record.data(), record.size());
        if (!current.isEmpty()) ZQPaperSizeByName(state.temporaryData, current, true, &width, &height);
    } else if (paper != kZQPaperTagMaxSize) {
        ZQPaperSizeByID(originalPapers(), paper, false, &width, &height);
    }

    reloadCustomPaperTable();
    // There is nothing to store yet; changeCustomPaper enables OK after the first save or removal.
    SetItemEnabled(panel, kZQBasicTagOK, false);
    if (QWidget* palette = basicPreferencePalette(); ViewWithTag(palette, kTagPreferenceUnit) != nullptr)
        SetItemIntValue(panel, kTagUnit, GetItemIntValue(palette, kTagPreferenceUnit));
    else
        SetItemIntValue(panel, kTagUnit, GetCapSIntValue(pool, CCAP_KDIM_UNIT));
    // The unit is set above because the typing limits and the size texts both read it from the
    // panel's control.
    setPaperSizeEditTextBehavior();
    setCustomPaperSize(width, height);

    if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(panel, kTagName))) {
        if (auto* filtered = dynamic_cast<ComKestoElectronicsT20FTextField*>(field)) {
            filtered->setInvalidCharsInString(QString());
            filtered->setValidLength(kZQPaperMaxNameLength);
        }
        field->setMaxLength(kZQPaperMaxNameLength);
        field->setText(untitledPaperName());
        // On the name field this property holds the name saved last. It is cleared so that a name
        // from an earlier run cannot be returned by this one.
        field->setProperty(kSizeProperty, QVariant());
        field->setFocus(Qt::OtherFocusReason);
    }
    syncCustomPaperUI();

    const int result = mDialogs->runPaperPanelModalLoop(panel);

    if (result == kZQBasicTagOK) {
        ZQPaperStorePapers(state.temporaryData);
        const QVariant saved = ViewWithTag(panel, kTagName) != nullptr ? ViewWithTag(panel, kTagName)->property(kSizeProperty)
                                                                         : QVariant();
        // A paper may be saved and then removed before OK, so the remembered name is looked up in
        // the final list.
        if (name != nullptr && saved.isValid() && ZQPaperIndexOfName(state.temporaryData, saved.toString()) >= 0)
            *name = saved.toString();
    }
    // Ending without OK drops all edits here, since the stored papers were not touched. The lookup
    // above needs the list, so this comes after it.
    state.temporaryData.clear();
    return result;
}

// Shows the panel and waits in a local event loop until exitPaperEditPanel ends it. The result
// starts at 0, so a loop that ends in another way does not count as OK.
int ZQBasicPanel::runPaperPanelModalLoop(QWidget* panel) {
    ZQBasicPanel& state = *this;
    QEventLoop loop;
    state.paperLoop = &loop;
    state.paperResult = 0;
    // Set before the panel is shown, because Qt does not apply a new modality to a window already
    // visible.
    panel->setWindowModality(Qt::ApplicationModal);
    panel->show();
    panel->raise();
    panel->activateWindow();
    loop.exec();
    // The loop is a local variable, so the pointer must not outlive it; exitPaperEditPanel tests
    // it for null.
    state.paperLoop = nullptr;
    panel->hide();
    return state.paperResult;
}

void ZQBasicPanel::exitPaperEditPanel(QWidget* sender) {
    ZQBasicPanel& state = *this;
    if (QWidget* panel = customPaperPanel) panel->hide();
    // The closing button's tag becomes the panel's result, so the OK button has to carry
    // kZQBasicTagOK. No sender means 0.
    state.paperResult = sender != nullptr ? sender->property("tag").toInt() : 0;
    if (state.paperLoop != nullptr) state.paperLoop->exit(state.paperResult);
}

// Returns 1 if the user chose OK and 0 otherwise. NotUsable only informs and has a single button;
// the other two alerts also offer Cancel.
int ZQBasicPanel::runPaperAlert(EZQPaperAlert alert, const QString& name) {
    QString message;
    QString info;
    switch (alert) {
    case EZQPaperAlert::NotUsable:
        message = ZQBasicLocalized(QStringLiteral("PaperNotUsed Message"));
        info = ZQBasicLocalized(QStringLiteral("PaperNotUsed Info"));
        break;
    case EZQPaperAlert::AlreadyExists:
        message = ZQBasicLocalized(QStringLiteral("PaperAlreadyExistence Message"));
        info = ZQBasicLocalized(QStringLiteral("PaperAlreadyExistence Info"));
        break;
    case EZQPaperAlert::Remove: message = ZQBasicLocalized(QStringLiteral("RemovePaperMessage")); break;
    }
    QMessageBox box(QMessageBox::Critical, QString(), kd::format(message, name), QMessageBox::NoButton, customPaperPanel);
    box.setInformativeText(info);
    QPushButton* ok = box.addButton(ZQBasicLocalized(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    if (alert != EZQPaperAlert::NotUsable) {
        QPushButton* cancel = box.addButton(ZQBasicLocalized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        // Replacing or losing a paper is confirmed with the mouse; Return cancels.
        if (alert == EZQPaperAlert::AlreadyExists) {
            // A button with autoDefault becomes the default as soon as it gets the focus, so both
            // flags are cleared before Cancel takes over.
            ok->setAutoDefault(false);
            ok->setDefault(false);
            box.setDefaultButton(cancel);
        }
        box.setEscapeButton(cancel);
    }
    box.exec();
    return box.clickedButton() == ok ? 1 : 0;
}

// Handles the panel's controls by the sender's tag. A new unit or size returns at once; only a
// finished save or removal goes on to the common end, which rebuilds the table and enables OK.
void ZQBasicPanel::changeCustomPaper(QWidget* sender) {
    QWidget* panel = customPaperPanel;
    if (panel == nullptr || sender == nullptr) return;
    CCapPool* pool = settings();
    ZQBasicPanel& state = *this;
    const QString name = ZQPaperCleanName(GetItemString(panel, kTagName));
    const int tag = sender->property("tag").toInt();

    switch (tag) {
    case kTagUnit:
        // The stored sizes stay as they are; only their texts and the typing limits follow the new
        // unit.
        drawCustomPaperSize();
        setPaperSizeEditTextBehavior();
        return;
    case kTagWidth:
    case kTagHeight: {
        const int unit = GetItemIntValue(panel, kTagUnit);
        const float entered = ZQPaperFromUnit(unit, ZQAreaParseNumber(GetItemString(sender, tag)),
                                              GetCapFloatValue(pool, ICAP_XRESOLUTION));
        const float limited = tag == kTagWidth ? ZQPaperLimitWidth(entered, GetCapFloatValue(pool, ICAP_PHYSICALWIDTH))
                                               : ZQPaperLimitHeight(entered, GetCapFloatValue(pool, ICAP_PHYSICALHEIGHT));
        // The property holds the size that is saved later; the text is only its display.
        sender->setProperty(kSizeProperty, limited);
        // The text is rewritten only if the limit changed the number, so what the user typed
        // otherwise stays as typed.
        if (limited != entered) drawCustomPaperSize();
        return;
    }
    case kTagSave: {
        // A size typed just before the click may still wait for its delayed action. It is run now
        // because the save below reads the stored sizes, not the texts.
        for (int field : {kTagWidth, kTagHeight}) {
            auto* text = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(panel, field));
            if (text == nullptr) continue;
            kd::Delayed::cancelPreviousPerformRequests(this, QStringLiteral("textAction:%1").arg(reinterpret_cast<quintptr>(text)));
            text->performAction();
        }
        // Index 0 is a match too, so the test is against -1. The refusal comes before the question
        // about replacing a custom paper.
        if (containsOriginalPaperNames(name) != -1) {
            mDialogs->runPaperAlert(EZQPaperAlert::NotUsable, name);
            return;
        }
        const int existing = containsCustomPaperNames(name);
        if (existing >= 0 && mDialogs->runPaperAlert(EZQPaperAlert::AlreadyExists, name) != 1) return;
        const QVariantMap paper{{kZQPaperNameKey, name},
                                {kZQPaperWidthKey, ViewWithTag(panel, kTagWidth)->property(kSizeProperty).toFloat()},
                                {kZQPaperHeightKey, ViewWithTag(panel, kTagHeight)->property(kSizeProperty).toFloat()}};
        // Replacing in place keeps the paper's row; only a new name makes the list longer.
        if (existing >= 0) state.temporaryData[existing] = paper;
        else state.temporaryData.append(paper);
        // Remembered for runModalPaperEditPanel, which returns it after OK.
        ViewWithTag(panel, kTagName)->setProperty(kSizeProperty, name);
        break;
    }
    case kTagRemove: {
        const int row = SelectedRow(panel);
        if (row < 0 || row >= state.temporaryData.size()) return;
        // The name comes from the list, since the name field may have been edited after the row
        // was selected.
        const QString rowName = state.temporaryData.at(row).toMap().value(kZQPaperNameKey).toString();
        if (mDialogs->runPaperAlert(EZQPaperAlert::Remove, rowName) != 1) return;
        state.temporaryData.removeAt(row);
        break;
    }
    default: return;
    }

    // The list has changed by now, so the table, the suggested name and the button states are all
    // derived from it again.
    reloadCustomPaperTable();
    if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(panel, kTagName))) {
        field->setText(untitledPaperName());
        field->setFocus(Qt::OtherFocusReason);
    }
    syncCustomPaperUI();
    SetItemEnabled(panel, kZQBasicTagOK, true);
}

// Writes the size texts from the stored sizes and never reads the texts back, so switching units
// adds no rounding. 10000 units show as 8.33 inches and then 211.67 mm; converted from the shown
// 8.33 it would be 211.58.
void ZQBasicPanel::drawCustomPaperSize() {
    QWidget* panel = customPaperPanel;
    if (panel == nullptr) return;
    const int unit = GetItemIntValue(panel, kTagUnit);
    const float dpi = GetCapFloatValue(settings(), ICAP_XRESOLUTION);
    for (int tag : {kTagWidth, kTagHeight}) {
        QWidget* field = ViewWithTag(panel, tag);
        if (field == nullptr) continue;
        SetItemString(panel, tag, ZQPaperSizeText(unit, field->property(kSizeProperty).toFloat(), dpi));
    }
}

void ZQBasicPanel::setCustomPaperSize(float width, float height) {
    QWidget* panel = customPaperPanel;
    // Stored first, because drawCustomPaperSize takes its values from these properties.
    if (QWidget* field = ViewWithTag(panel, kTagWidth)) field->setProperty(kSizeProperty, width);
    if (QWidget* field = ViewWithTag(panel, kTagHeight)) field->setProperty(kSizeProperty, height);
    drawCustomPaperSize();
}

void ZQBasicPanel::setPaperSizeEditTextBehavior() {
    QWidget* panel = customPaperPanel;
    const int unit = GetItemIntValue(panel, kTagUnit);
    for (int tag : {kTagWidth, kTagHeight}) SetTextLimits(ViewWithTag(panel, tag), ZQAreaAllowedCharacters(unit), ZQAreaMaxLength(unit));
}

void ZQBasicPanel::syncCustomPaperUI() {
    QWidget* panel = customPaperPanel;
    if (panel == nullptr) return;
    const bool named = !GetItemString(panel, kTagName).trimmed().isEmpty();
    // Saving needs a name that is more than blanks and room in the working list; removing needs a
    // selected row.
    SetItemEnabled(panel, kTagSave, named && temporaryData.size() < kZQPaperMaxCount);
    SetItemEnabled(panel, kTagRemove, SelectedRow(panel) >= 0);
}

// Returns the index of a built-in paper with this name, kReservedPaperName for a reserved item, or
// -1 for a free name. Names are compared in their localized form, as the user sees and types them.
int ZQBasicPanel::containsOriginalPaperNames(const QString& name) const {
    // Reading the lists may set up the panel's own copy of them; that is not a change.
    const QVariantList papers = const_cast<ZQBasicPanel*>(this)->originalPapers();
    for (qsizetype i = 0; i < papers.size(); ++i) {
        if (ZQBasicLocalized(papers.at(i).toMap().value(kZQPaperNameKey).toString()) == name) return static_cast<int>(i);
    }
    for (const char* reserved : {"MAXSIZE", "DETECT", "CUSTOMIZE"}) {
        if (ZQBasicLocalized(QString::fromLatin1(reserved)) == name) return kReservedPaperName;
    }
    return -1;
}

int ZQBasicPanel::containsCustomPaperNames(const QString& name) const {
    return ZQPaperIndexOfName(temporaryData, name);
}

QString ZQBasicPanel::untitledPaperName() const {
    return ZQPaperUntitledName(temporaryData,
                               ZQBasicLocalized(QStringLiteral("CustomName")));
}

// The tag check gives any other table no rows, and the value lookup below relies on it for its
// range.
int ZQBasicPanel::numberOfRowsInCustomPaperTableView(QWidget* table) const {
    if (table == nullptr || table->property("tag").toInt() != kTagTable) return 0;
    return static_cast<int>(temporaryData.size());
}

QString ZQBasicPanel::customPaperTableViewObjectValue(QWidget* table, int row) const {
    if (row < 0 || row >= numberOfRowsInCustomPaperTableView(table)) return {};
    return temporaryData.at(row).toMap().value(kZQPaperNameKey).toString();
}

void ZQBasicPanel::customPaperTableViewSelectionDidChange(QWidget* table) {
    QWidget* panel = customPaperPanel;
    if (table == nullptr || panel == nullptr || table->property("tag").toInt() != kTagTable) return;
    const int row = SelectedRow(panel);
    // Selections made while the panel is hidden do not overwrite the fields.
    if (row >= 0 && row < temporaryData.size() && panel->isVisible()) {
        const QVariantMap paper = temporaryData.at(row).toMap();
        SetItemString(panel, kTagName, paper.value(kZQPaperNameKey).toString());
        setCustomPaperSize(paper.value(kZQPaperWidthKey).toFloat(), paper.value(kZQPaperHeightKey).toFloat());
    }
    // Also needed when the selection becomes empty, so that Remove is disabled again.
    syncCustomPaperUI();
}

void ZQBasicPanel::customPaperControlTextDidChange(QWidget* field) {
    // Only the name decides whether saving is possible; typing a size leaves the buttons alone.
    if (field != nullptr && field->property("tag").toInt() == kTagName) syncCustomPaperUI();
}
