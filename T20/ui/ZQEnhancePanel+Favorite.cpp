// The settings window controller: favourite settings. A favourite is a named snapshot of
// the whole capability pool in the data source's preferences file; the name of the one the
// current settings came from lives in the favourite-name capability, which every change in
// the window clears.
#include "ui/ZQEnhancePanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "CapValueFunctions.h"
#include "Foundation/MainThread.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQEnhanceAlert.h"
#include "ui/ZQEnhanceControls.h"
#include "ui/ZQFavoriteList.h"
#include "ui/ZQFavoriteName.h"
#include "ui/ZQUIClasses.h"

namespace {

// Each tag is kept as a plain int because the widgets carry theirs in the "tag" property, which is
// read back with toInt().
constexpr int kTagFavoritePopUp = +ZQTag::FavoritePopUp;
constexpr int kTagFavoriteName = +ZQTag::FavoriteName;
constexpr int kTagFavoriteSave = +ZQTag::FavoriteSave;
constexpr int kTagFavoriteRemove = +ZQTag::FavoriteRemove;
constexpr int kTagFavoriteTable = +ZQTag::FavoriteTable;
// This tag doubles as a dialog result: exitFavoritePanel closes the panel with the tag of the
// pressed button, and runModalFavoritePanel saves only when the result equals this one.
constexpr int kTagFavoritePanelOK = +ZQTag::SheetOK;

// Item tags of the favourite pop-up.
constexpr int kFavoriteItemNone = 0;
// Every stored favourite has this same tag, so the tag tells only that one was chosen; which one
// is found by the item's title.
constexpr int kFavoriteItemStored = 1;
constexpr int kFavoriteItemAddRemove = -1;
constexpr int kFavoriteItemFullAuto = -2;

// The preferences hold a list under this key. Each entry is a map with the favourite's name, the
// version of its flattened data and the data itself.
const QString kFavoriteSettingsKey = QStringLiteral("FavoriteSettings");
const QString kNameKey = QStringLiteral("Name");
const QString kDataVersionKey = QStringLiteral("DataVersion");
const QString kDataKey = QStringLiteral("Data");
// Property of the name field that holds the name last saved in the panel. It carries that name
// from changeFavoriteItems to runModalFavoritePanel, which reads it once the dialog has closed.
const char* const kRepresentedObject = "kdRepresentedObject";

QString L(const char* key) { return ZQEnhanceLocalized(QString::fromLatin1(key)); }

int SenderTag(const QWidget* sender) { return sender != nullptr ? sender->property("tag").toInt() : 0; }

QTableWidget* FavoriteTable(QWidget* panel) { return qobject_cast<QTableWidget*>(ViewWithTag(panel, kTagFavoriteTable)); }

}  // namespace

// Called from loadEnhanceWindows after the window pointers are set. It must run once only, since a
// second run would connect the buttons, field and table again and each action would happen twice.
void ZQEnhancePanel::wireFavoriteControls() {
    using C = ZQEnhancePanel;
    auto wire = [this](QWidget* container, int tag, void (C::*action)(QWidget*)) {
        ZQEnhanceConnect(container, tag, [this, action](QWidget* sender) { (this->*action)(sender); });
    };
    // The pop-up sits in the advanced mode view, while the other controls belong to the favourite
    // panel.
    wire(advanceView, kTagFavoritePopUp, &C::changeFavoriteControls);
    wire(favoritePanel, kTagFavoriteSave, &C::changeFavoriteItems);
    wire(favoritePanel, kTagFavoriteRemove, &C::changeFavoriteItems);
    if (favoritePanel == nullptr) return;
    // Buttons marked with kdExitsPanel close the dialog. Save and Remove are left out even if
    // marked, because they work on the list while the panel stays open.
    for (QAbstractButton* button : favoritePanel->findChildren<QAbstractButton*>()) {
        const int tag = button->property("tag").toInt();
        if (tag == kTagFavoriteSave || tag == kTagFavoriteRemove || !button->property("kdExitsPanel").toBool()) continue;
        QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { exitFavoritePanel(button); });
    }
    if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(favoritePanel, kTagFavoriteName))) {
        field->setMaxLength(kZQFavoriteNameMaxLength);
        // textEdited reports typing only, not setText(). Code that sets the field itself therefore
        // has to call syncFavoriteUI afterwards.
        QObject::connect(field, &QLineEdit::textEdited, field, [this, field] { favoriteControlTextDidChange(field); });
    }
    if (QTableWidget* table = FavoriteTable(favoritePanel)) {
        // With whole rows and single selection, currentRow() is enough to name the chosen
        // favourite. Editing is off because the names belong to favoriteWorkingList and the table
        // only shows them.
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(table, &QTableWidget::itemSelectionChanged, table,
                         [this, table] { favoriteTableViewSelectionDidChange(table); });
    }
}

// ---------------------------------------------------------------------------------------
// The pop-up
// ---------------------------------------------------------------------------------------

void ZQEnhancePanel::buildFavoriteControls() {
    // Loading comes first because advanceView is set there; later calls return at once.
    loadEnhanceWindows();
    auto* popUp = qobject_cast<QComboBox*>(ViewWithTag(advanceView, kTagFavoritePopUp));
    if (popUp == nullptr) return;
    QVariantMap preferences;
    // When nothing can be read the map stays empty, and the pop-up gets just its fixed items.
    readPreferences(&preferences);
    int32_t version = 0;
    // Only the version is wanted here; the flattened bytes are dropped. It selects the favourites
    // to list.
    FlatteningCaps(settings(), &version);

    // Clearing and refilling a combo box changes its current index. With signals blocked, the
    // rebuild is not taken for a choice by the user.
    const QSignalBlocker quiet(popUp);
    popUp->clear();
    auto add = [popUp](const QString& title, int tag) {
        popUp->addItem(title);
        popUp->setItemData(popUp->count() - 1, tag, kMenuItemTagRole);
    };
    add(L("FavoriteSetting"), kFavoriteItemNone);
    add(L("FavoriteSetting FullAuto"), kFavoriteItemFullAuto);
    for (const QVariant& entry : ZQFavoritesOfVersion(preferences.value(kFavoriteSettingsKey), version))
        add(entry.toMap().value(kNameKey).toString(), kFavoriteItemStored);
    // The separator gets no tag, and updateFavoriteControls relies on that to skip it. With two
    // favourites the indices are 0 for the heading, 1 for full auto, 2 and 3 for the favourites, 4
    // for the separator and 5 for Add/Remove.
    popUp->insertSeparator(popUp->count());
    add(L("FavoriteSetting Add/Remove"), kFavoriteItemAddRemove);
}

// Shows the favourite named in the settings. Index 0 remains when there is no name or when the
// name is not in the pop-up, for example after that favourite was removed.
void ZQEnhancePanel::updateFavoriteControls() {
    loadEnhanceWindows();
    ZQNameRecord record{};
    GetCapStrValueBounded(settings(), CCAP_KDIM_FAVORITENAME, record.data(), record.size());
    const ZQNameRecordValue value = DecodeZQNameRecord(record);
    int index = 0;
    if (value.kind == EZQNameRecordKind::FullAuto) {
        // A negative result, meaning no such item, falls back to the first item.
        index = std::max(0, GetMenuItemWithTag(advanceView, kTagFavoritePopUp, kFavoriteItemFullAuto));
    } else if (value.kind == EZQNameRecordKind::Named) {
        if (auto* popUp = qobject_cast<QComboBox*>(ViewWithTag(advanceView, kTagFavoritePopUp))) {
            for (int i = 0; i < popUp->count(); ++i) {
                // Only tagged items are compared, and the first with the same text wins.
                if (popUp->itemData(i, kMenuItemTagRole).isValid() && popUp->itemText(i) == value.name) {
                    index = i;
                    break;
                }
            }
        }
    }
    ZQEnhanceSetValue(advanceView, kTagFavoritePopUp, index);
    // A favourite replaces all settings at once, so none can be chosen while the preview holds a
    // scanned image.
    SetItemEnabled(advanceView, kTagFavoritePopUp, !mPreview.hasScanImage());
    ZQEnhanceSyncStaticLabels(advanceView);
}

// Has two uses. As the pop-up's handler it applies the chosen item; called with a null sender, as
// the change methods do after altering a setting, it stores an empty name and puts the pop-up back
// to its first item.
void ZQEnhancePanel::changeFavoriteControls(QWidget* sender) {
    const int tag = sender != nullptr ? GetMenuItemIntValue(advanceView, kTagFavoritePopUp) : kFavoriteItemNone;
    // The record starts out empty and stays so unless a branch fills it, and writing it empty at
    // the end is what clears the name.
    ZQNameRecord record{};
    if (tag == kFavoriteItemFullAuto || tag == kFavoriteItemStored) {
        if (tag == kFavoriteItemFullAuto) {
            record = ZQFullAutoNameRecord();
            // No capability is set here for full auto besides the name; the signal hands the rest
            // to its listeners.
            emit fullAutoChosen();
        } else {
            const QString title = GetItemString(advanceView, kTagFavoritePopUp);
            QVariantMap preferences;
            readPreferences(&preferences);
            for (const QVariant& entry : preferences.value(kFavoriteSettingsKey).toList()) {
                const QVariantMap favourite = entry.toMap();
                if (favourite.value(kNameKey).toString() != title) continue;
                const QByteArray data = favourite.value(kDataKey).toByteArray();
                // The data is unflattened with the version it was saved under, taken from the same
                // entry. The name is recorded only when an entry was found.
                UnflatteningCaps(settings(), &data, favourite.value(kDataVersionKey).toInt());
                record = EncodeZQNameRecord(title);
                break;
            }
        }
        // Sent once the pool has its new values, so that listeners read those. The name is written
        // after it, so a listener that clears the name directly during its refresh does not undo
        // the choice.
        emit settingsReplaced();
    } else if (tag == kFavoriteItemAddRemove) {
        // Sent before the panel opens, because Save in the panel flattens the settings as they are
        // at that moment.
        emit areaToBeTaken();
        QString name;
        if (runModalFavoritePanel(&name) != kTagFavoritePanelOK) {
            // The pop-up still stands on Add/Remove after a cancelled panel; this puts it back on
            // the item for the current name.
            updateFavoriteControls();
            return;
        }
        buildFavoriteControls();
        // OK without a saved name, as after removals only, leaves the name in the settings alone.
        // If that very favourite was removed, the pop-up shows its first item.
        if (name.isEmpty()) {
            updateFavoriteControls();
            return;
        }
        // The favourite was just made from the current settings: nothing to apply.
        record = EncodeZQNameRecord(name);
    }
    SetCapStrValueBounded(settings(), CCAP_KDIM_FAVORITENAME, record.data(), record.size());
    updateFavoriteControls();
}

// ---------------------------------------------------------------------------------------
// The panel
// ---------------------------------------------------------------------------------------

int ZQEnhancePanel::runModalFavoritePanel(QString* chosenName) {
    // Emptied first, so the caller sees no name after a cancel or an early return.
    if (chosenName != nullptr) chosenName->clear();
    auto* dialog = qobject_cast<QDialog*>(favoritePanel);
    if (dialog == nullptr) return 0;
    int32_t version = 0;
    FlatteningCaps(settings(), &version);
    QVariantMap preferences;
    readPreferences(&preferences);

    // Row 0 is always the full auto entry, which has a name but no data. It keeps table rows and
    // list indices equal, cannot be removed, and is taken off again before the list is written.
    favoriteWorkingList = QVariantList{QVariantMap{{kNameKey, L("FavoriteSetting FullAuto")}}};
    favoriteWorkingList += ZQFavoritesOfVersion(preferences.value(kFavoriteSettingsKey), version);
    reloadFavoriteTable();
    // OK stays disabled until a favourite has been saved or removed; changeFavoriteItems enables
    // it.
    SetItemEnabled(favoritePanel, kTagFavoritePanelOK, false);
    // No character is refused, at most 32 are taken.
    if (auto* filtered = dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(favoritePanel, kTagFavoriteName))) {
        filtered->setInvalidCharsInString(QString());
        filtered->setValidLength(kZQFavoriteNameMaxLength);
    }
    if (auto* field = qobject_cast<QLineEdit*>(ViewWithTag(favoritePanel, kTagFavoriteName))) {
        field->setText(untitledFavoriteName());
        // Forgets the name saved in an earlier run of the panel, which would otherwise be reported
        // as saved in this one.
        field->setProperty(kRepresentedObject, QVariant());
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    syncFavoriteUI();

    dialog->setWindowModality(Qt::ApplicationModal);
    // Blocks until a button calls done(); the result is that button's tag.
    const int result = kd::runModal(*dialog);

    if (result == kTagFavoritePanelOK) {
        const QWidget* field = ViewWithTag(favoritePanel, kTagFavoriteName);
        const QString saved = field != nullptr ? field->property(kRepresentedObject).toString() : QString();
        // A favourite can be saved and then removed before OK. Saving "A", removing "A" and
        // pressing OK therefore reports no name, because "A" is no longer in the working list.
        if (chosenName != nullptr && !saved.isEmpty() && containsFavoriteDataNames(saved) != -1) *chosenName = saved;
        QVariantList stored = favoriteWorkingList;
        if (!stored.isEmpty()) stored.removeFirst();
        // Read again just before writing, so that keys others wrote meanwhile survive.
        QVariantMap current;
        // If the second read fails, the map read when the panel opened is used instead.
        if (readPreferences(&current)) preferences = current;
        preferences.insert(kFavoriteSettingsKey, stored);
        writePreferences(preferences);
    }
    // The working list lives only while the panel runs. Clearing it after a cancel drops the
    // edits, as nothing was written.
    favoriteWorkingList.clear();
    return result;
}

void ZQEnhancePanel::exitFavoritePanel(QWidget* sender) {
    if (auto* dialog = qobject_cast<QDialog*>(favoritePanel)) dialog->done(SenderTag(sender));
}

void ZQEnhancePanel::reloadFavoriteTable() {
    QTableWidget* table = FavoriteTable(favoritePanel);
    if (table == nullptr) return;
    // Without the block, resetting the selection would run favoriteTableViewSelectionDidChange in
    // the middle of the rebuild.
    const QSignalBlocker quiet(table);
    table->clearSelection();
    table->setColumnCount(1);
    const int rows = numberOfRowsInFavoriteTableView(table);
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        table->setItem(row, 0, new QTableWidgetItem(favoriteTableViewObjectValue(table, row).toString()));
    // Leaves no current row, so Remove has no target until the user picks a row again.
    table->setCurrentCell(-1, -1);
}

void ZQEnhancePanel::changeFavoriteItems(QWidget* sender) {
    auto* field = qobject_cast<QLineEdit*>(ViewWithTag(favoritePanel, kTagFavoriteName));
    if (field == nullptr) return;
    // The cleaned name, not the raw text, is what gets checked, shown in alerts and stored.
    const QString name = ZQCleanFavoriteName(field->text());
    const int tag = SenderTag(sender);
    if (tag == kTagFavoriteSave) {
        // The list includes the full auto row, so a size above the limit means the limit is
        // reached. With a limit of 3, three favourites make a size of 4, and saving is refused.
        if (name.isEmpty() || favoriteWorkingList.size() > kZQFavoriteMaxCount) return;
        int index = containsFavoriteDataNames(name);
        if (index == kZQFavoriteReservedName) {
            ZQEnhanceAlert alert;
            alert.messageKey = QStringLiteral("FavoriteNotUsed Message");
            alert.infoKey = QStringLiteral("FavoriteNotUsed Info");
            alert.name = name;
            mDialogs.runEnhanceAlert(alert);
            return;
        }
        // A positive index is a stored favourite of the same name, and it is overwritten only
        // after the user agrees. Any other answer leaves list and field as they were.
        if (index > 0) {
            ZQEnhanceAlert alert;
            alert.messageKey = QStringLiteral("FavoriteAlreadyExistence Message");
            alert.infoKey = QStringLiteral("FavoriteAlreadyExistence Info");
            alert.name = name;
            alert.withCancel = true;
            alert.returnOnCancel = true;
            if (mDialogs.runEnhanceAlert(alert) != kZQEnhanceAlertOK) return;
        }
        int32_t version = 0;
        // The snapshot is taken when Save is pressed, not when the panel is closed with OK.
        const QByteArray data = FlatteningCaps(settings(), &version);
        const QVariantMap entry{{kNameKey, name}, {kDataVersionKey, version}, {kDataKey, data}};
        // An overwritten favourite keeps its place in the list; a new one goes to the end.
        if (index > 0) favoriteWorkingList[index] = entry;
        else favoriteWorkingList.append(entry);
        // A later save replaces this, so the panel reports the last name saved.
        field->setProperty(kRepresentedObject, name);
    } else if (tag == kTagFavoriteRemove) {
        QTableWidget* table = FavoriteTable(favoritePanel);
        const int row = table != nullptr ? table->currentRow() : -1;
        // Refuses row 0, the full auto entry, as well as -1 for no current row.
        if (row <= 0 || row >= favoriteWorkingList.size()) return;
        ZQEnhanceAlert alert;
        alert.messageKey = QStringLiteral("RemoveFavoriteMessage");
        alert.name = favoriteWorkingList[row].toMap().value(kNameKey).toString();
        alert.withCancel = true;
        // Removing loses the favourite: a reflexive Return must not do it.
        alert.returnOnCancel = true;
        if (mDialogs.runEnhanceAlert(alert) != kZQEnhanceAlertOK) return;
        favoriteWorkingList.removeAt(row);
    } else {
        return;
    }
    // Reached only after the working list has changed. The reload is silent and setText() does not
    // count as typing, so the buttons have to be synced by hand.
    reloadFavoriteTable();
    field->setText(untitledFavoriteName());
    field->setFocus(Qt::OtherFocusReason);
    syncFavoriteUI();
    SetItemEnabled(favoritePanel, kTagFavoritePanelOK, true);
}

void ZQEnhancePanel::syncFavoriteUI() {
    const QString typed = GetItemString(favoritePanel, kTagFavoriteName);
    // Applies the same limit as changeFavoriteItems, counting the full auto row with the + 1.
    SetItemEnabled(favoritePanel, kTagFavoriteSave,
                   !typed.trimmed().isEmpty() && favoriteWorkingList.size() < kZQFavoriteMaxCount + 1);
    QTableWidget* table = FavoriteTable(favoritePanel);
    // A table can have a current row without a selection, so both are asked before the row counts.
    const int row = table != nullptr && table->selectionModel() != nullptr && table->selectionModel()->hasSelection()
                        ? table->currentRow()
                        : -1;
    SetItemEnabled(favoritePanel, kTagFavoriteRemove, row > 0);
}

int ZQEnhancePanel::numberOfRowsInFavoriteTableView(QWidget* table) const {
    if (table == nullptr || table->property("tag").toInt() != kTagFavoriteTable) return 0;
    return static_cast<int>(favoriteWorkingList.size());
}

QVariant ZQEnhancePanel::favoriteTableViewObjectValue(QWidget* table, int row) const {
    // Another widget has no rows here, so every row is out of range for it. The invalid QVariant
    // tells callers that there is no name.
    if (row < 0 || row >= numberOfRowsInFavoriteTableView(table)) return QVariant();
    return favoriteWorkingList[row].toMap().value(kNameKey);
}

void ZQEnhancePanel::favoriteTableViewSelectionDidChange(QWidget* table) {
    auto* tableWidget = qobject_cast<QTableWidget*>(table);
    if (tableWidget == nullptr || tableWidget->property("tag").toInt() != kTagFavoriteTable) return;
    // The name is copied to the field only while the panel is on screen, so a selection change in
    // a hidden panel leaves the text alone.
    if (favoritePanel != nullptr && favoritePanel->isVisible() && tableWidget->selectionModel()->hasSelection()) {
        const QVariant name = favoriteTableViewObjectValue(table, tableWidget->currentRow());
        // With the selected name in the field, Save offers to overwrite that favourite.
        if (name.isValid()) SetItemString(favoritePanel, kTagFavoriteName, name.toString());
    }
    syncFavoriteUI();
}

void ZQEnhancePanel::favoriteControlTextDidChange(QWidget* field) {
    if (field != nullptr && field->property("tag").toInt() == kTagFavoriteName) syncFavoriteUI();
}
