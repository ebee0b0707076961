// The plug-in tab: the list of the output plug-ins the application loaded, the removal of
// one (after a confirmation, with administrator rights), and a plug-in's common settings.
// The list keeps no copy of the plug-ins: every reload asks the main controller again.
#include "PelPrefsCntlr.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

#include "AppMainCntlr.h"
#include "Foundation/Format.h"
#include "KD_Message.h"
#include "KdPluginNameColmCell.h"
#include "KdUI.h"
#include "KdWindow.h"
#include "PelOutputPlugin.h"
#include "PelPrefsSupport.h"
#include "PelUtilsMethod.h"

using namespace PelPrefsSupport;

namespace {

// These numbers go to valueForPluginIDWithType as they are, so renumbering one here would ask the
// controller for a different value.
enum PluginValue { kValueName = 0, kValueDescription = 2, kValueVersion = 3, kValueIcon = 4, kValueCommonSetting = 6 };
constexpr int kIconSide = 16;

// The position in this array is the column index of the model. The same strings serve as the keys
// of the localized headings and as the column identifiers that objectValueForTableColumn compares,
// so the order and the spelling have to stay in step with both.
const char* const kColumnIDs[] = {"PluginName_ID", "PluginVersion_ID", "PluginDescription_ID"};

// An empty string stands for "no plug-in": it comes back for row -1, which is what
// selectedPluginRow gives without a selection, and when there is no controller. Callers test for
// it with isEmpty() before they go on.
QString pluginID(int row)
{
    AppMainCntlr* cntlr = appCntlr();
    return cntlr && row >= 0 ? cntlr->pluginIDAtIndex(row) : QString();
}

QVariant pluginValue(const QString& id, int type)
{
    AppMainCntlr* cntlr = appCntlr();
    return cntlr ? cntlr->valueForPluginIDWithType(id, type) : QVariant();
}

// The plug-in gives a path, not an image. A path that is empty, is not a file or cannot be decoded
// falls back to the stock icon, and the result is null only if that one is missing too. Nothing is
// cached, so each request for a name cell reads the file again.
QImage pluginIcon(const QString& id)
{
    const QString path = pluginValue(id, kValueIcon).toString();
    QImage icon;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        icon = QImageReader(path).read();
    if (icon.isNull())
        icon = KdUI::prefsPluginIcon(true);
    return icon.isNull() ? icon : icon.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// The table's data source: the controller's answers, by column identifier.
class PluginTableModel : public QAbstractTableModel {
public:
    explicit PluginTableModel(PelPrefsCntlr* cntlr, QObject* parent) : QAbstractTableModel(parent), mCntlr(cntlr) {}
    // A table is flat: a valid parent means a cell, and cells have no children, so both counts are
    // 0 for it.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : mCntlr->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QString column = QString::fromLatin1(kColumnIDs[index.column()]);
        if (index.column() == 0) {
            // The name column answers just these two roles. Its delegate draws from the object
            // value, so Qt::DisplayRole deliberately gets nothing here.
            if (role != KdPluginNameDelegate::kObjectValueRole && role != Qt::AccessibleTextRole)
                return {};
            const QVariant value = mCntlr->objectValueForTableColumn(column, index.row());
            if (role == KdPluginNameDelegate::kObjectValueRole)
                return value;
            // Assistive tools read the drawn column as the static text of its name.
            KdPluginNameColmCell cell;
            cell.setObjectValue(value);
            return cell.accessibilityValue();
        }
        return role == Qt::DisplayRole ? mCntlr->objectValueForTableColumn(column, index.row()) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
            return {};
        return localized(kColumnIDs[section]);
    }
    // The model holds no rows itself, so an empty reset is enough to make the view ask again. A
    // reset also drops the selection without emitting selectionChanged, so a caller that reloads
    // has to bring the buttons up to date itself.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    // Not owned. The model is a child of the table, which goes with the window that the
    // controller's destructor deletes, so the pointer holds for the model's whole life.
    PelPrefsCntlr* mCntlr;
};

QWidget* PelPrefsCntlr::buildPluginTab()
{
    auto* view = new QWidget;
    auto* table = new QTableView(view);
    setTag(table, PrefsWindowTag::PluginTable);
    table->setGeometry(20, 20, 460, 200);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    // Tab leaves the table for the buttons below it instead of walking its cells.
    table->setTabKeyNavigation(false);
    table->setAccessibleName(localized("Prefs_Plugin"));
    auto* remove = new QPushButton(localized("Prefs_RemovePlugin"), view);
    setTag(remove, PrefsWindowTag::PluginRemove);
    remove->setGeometry(20, 230, 140, 28);
    auto* common = new QPushButton(localized("Prefs_PluginCommonSetting"), view);
    setTag(common, PrefsWindowTag::PluginCommonSetting);
    common->setGeometry(170, 230, 180, 28);
    QObject::connect(remove, &QPushButton::clicked, view, [this] { removePlugin(); });
    QObject::connect(common, &QPushButton::clicked, view, [this] { showCommonSettingOfPlugin(); });
    return view;
}

QTableView* PelPrefsCntlr::prefPluginTableView() const
{
    return qobject_cast<QTableView*>(item(3, PrefsWindowTag::PluginTable));
}

// Runs once, from buildWindow. The model has to be set before the selection signal is connected,
// because setModel gives the view a new selection model and a connection to an earlier one would
// stay silent.
void PelPrefsCntlr::initPrefPluginTableView()
{
    QTableView* table = prefPluginTableView();
    if (!table)
        return;
    mPluginModel = new PluginTableModel(this, table);
    table->setModel(mPluginModel);
    // An empty table says so, in the middle of its rows' area.
    auto* none = new QLabel(localized("Prefs_NoPlugins"), table->viewport());
    none->setObjectName(QStringLiteral("noPlugins"));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    // Puts the notice 10 pixels inside the viewport and shows it only for a model with no rows. It
    // runs after resets, insertions and removals, and once directly below for the starting state.
    const auto placeNone = [table, none] {
        none->setGeometry(table->viewport()->rect().adjusted(10, 10, -10, -10));
        none->setVisible(table->model() && table->model()->rowCount() == 0);
    };
    QObject::connect(mPluginModel, &QAbstractItemModel::modelReset, none, placeNone);
    QObject::connect(mPluginModel, &QAbstractItemModel::rowsInserted, none, placeNone);
    QObject::connect(mPluginModel, &QAbstractItemModel::rowsRemoved, none, placeNone);
    placeNone();
    table->setItemDelegateForColumn(0, new KdPluginNameDelegate(table));
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                     [this] { tableViewSelectionDidChange(); });
    mPluginModel->reload();
    setupPrefPluginTableView();
}

// Brings the tab to its starting state: nothing selected, removal disabled, the common settings
// button hidden, columns measured, view scrolled to the top left. Besides the first setup it runs
// each time runModalPrefs opens the hidden window, so plug-ins loaded in between appear.
void PelPrefsCntlr::setupPrefPluginTableView()
{
    QTableView* table = prefPluginTableView();
    if (!table)
        return;
    table->clearSelection();
    if (QWidget* remove = item(3, PrefsWindowTag::PluginRemove))
        remove->setEnabled(false);
    if (QWidget* common = item(3, PrefsWindowTag::PluginCommonSetting))
        common->setHidden(true);
    // The description column keeps room for its heading: the name column gives up what the
    // table's width lacks for it (the version column keeps its width), and the description
    // takes what is left, never passing the table's edge.
    const int available = table->maximumViewportSize().width();
    QStyleOptionHeader headerOption;
    headerOption.initFrom(table->horizontalHeader());
    const int headingMargin = 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, &headerOption, table->horizontalHeader()) + 4;
    const int description = table->horizontalHeader()->fontMetrics().horizontalAdvance(
                                table->model() ? table->model()->headerData(2, Qt::Horizontal).toString() : QString()) +
                            headingMargin;
    // For example, with a name width of 200, a version width of 80, 458 available and a heading
    // that needs 200, the name column gets 458 - 80 - 200 = 178. It never falls below half its
    // normal width, here 100, even if the heading then lacks room.
    const int nameWidth = std::max(kNameColumnWidth / 2, std::min(kNameColumnWidth, available - kVersionColumnWidth - description));
    table->setColumnWidth(0, nameWidth);
    table->setColumnWidth(1, kVersionColumnWidth);
    table->horizontalHeader()->setStretchLastSection(true);
    const int rest = std::max(1, available - nameWidth - kVersionColumnWidth);
    // The header's minimum also holds for a stretched last section. It is lowered when the rest is
    // smaller, as the description would otherwise be pushed past the table's edge; std::min never
    // raises it.
    table->horizontalHeader()->setMinimumSectionSize(std::min(table->horizontalHeader()->minimumSectionSize(), rest));
    table->setColumnWidth(2, rest);
    table->scrollToTop();
    table->horizontalScrollBar()->setValue(0);
    if (mPluginModel)
        mPluginModel->reload();
}

int PelPrefsCntlr::numberOfRowsInTableView() const
{
    AppMainCntlr* cntlr = appCntlr();
    return cntlr ? cntlr->countOfPluginArray() : 0;
}

// The name column gets a list of row, icon and name for its delegate, the other two get plain
// strings. An unknown column or a row without a plug-in gives an invalid variant.
QVariant PelPrefsCntlr::objectValueForTableColumn(const QString& columnID, int row) const
{
    const QString id = pluginID(row);
    if (id.isEmpty())
        return {};
    if (columnID == QLatin1String(kColumnIDs[0]))
        return QVariantList{row, pluginIcon(id), pluginValue(id, kValueName).toString()};
    if (columnID == QLatin1String(kColumnIDs[1]))
        return pluginValue(id, kValueVersion).toString();
    if (columnID == QLatin1String(kColumnIDs[2]))
        return pluginValue(id, kValueDescription).toString();
    return {};
}

int PelPrefsCntlr::selectedPluginRow() const
{
    QTableView* table = prefPluginTableView();
    if (!table || !table->selectionModel())
        return -1;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Removal is possible for any selected row, while the common settings button appears only for a
// plug-in that reports such settings. Also called by hand after a reload, which changes the
// selection without a signal.
void PelPrefsCntlr::tableViewSelectionDidChange()
{
    const int row = selectedPluginRow();
    QWidget* remove = item(3, PrefsWindowTag::PluginRemove);
    QWidget* common = item(3, PrefsWindowTag::PluginCommonSetting);
    if (remove)
        remove->setEnabled(row >= 0);
    if (common)
        common->setHidden(row < 0 || !pluginValue(pluginID(row), kValueCommonSetting).toBool());
}

// The order is question, files, list, display. The identifier and the name are read before the
// question, so the answer applies to the plug-in that was named in it. Each early return leaves
// the list as it was.
void PelPrefsCntlr::removePlugin()
{
    const int row = selectedPluginRow();
    const QString id = pluginID(row);
    if (id.isEmpty())
        return;
    const QString name = pluginValue(id, kValueName).toString();
    const QString message = kd::format(localized("Cnfm_DeleteYesOrNo"), name);
    if (KD_Message::showPanelLocalizedStr("Confirm", message, "OK", "Cancel", nullptr, 1, 1, false) !=
        KD_Message::kResultFirst)
        return;
    const QString root = PelUtilsMethod::builtInPlugInsPath();
    // The identifier is the bundle's own file name: anything that would lead elsewhere is
    // not a plug-in of this folder.
    if (root.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1String("..") || id == QLatin1String("."))
        return;
    const QString folder = root + QLatin1Char('/') + id;
    if (!QFileInfo(folder).isDir())
        return;
    // Any status but 0 ends the removal here: the plug-in's folder was not removed, so its row
    // stays in the list.
    const int status = PelUtilsMethod::removeFileWithPrivileges(folder);
    if (status != 0)
        return;
    if (AppMainCntlr* cntlr = appCntlr())
        cntlr->removeFromPluginArray(id);
    if (mPluginModel)
        mPluginModel->reload();
    // The reload has cleared the selection silently; this disables the removal button and hides
    // the common settings button again.
    tableViewSelectionDidChange();
    updateAfterRestore();
}

void PelPrefsCntlr::showCommonSettingOfPlugin()
{
    AppMainCntlr* cntlr = appCntlr();
    const int row = selectedPluginRow();
    if (!cntlr || row < 0 || !mPrefsPanel || !mPrefsPanel->isVisible())
        return;
    const QString id = pluginID(row);
    PelOutputPlugin* plugin = cntlr->pluginObjectAtIndex(row);
    if (!plugin || !pluginValue(id, kValueCommonSetting).toBool())
        return;
    // The flag is up exactly while the plug-in's own window runs, and it is taken down before an
    // error is shown.
    cntlr->setIsShowedPluginWin(true);
    const int code = plugin->showCommonSettingWithParentWindow(mPrefsPanel);
    cntlr->setIsShowedPluginWin(false);
    if (code != 0)
        AppMainCntlr::showPluginError(code);
}
