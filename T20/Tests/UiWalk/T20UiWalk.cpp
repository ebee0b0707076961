#include "T20UiWalk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "CZQCapabilities.h"
#include "Core/IZQDriver.h"
#include "ScriptedDriver.h"
#include "Foundation/Bundle.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPreviewFrameView.h"
#include "ui/ZQRollOverButtonCell.h"

namespace t20_walk {

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window's controller with a scanner that answers its information as the virtual one does
// and alerts that are answered at once (a walk has no user).
class WalkController : public ComKestoElectronicsT20ZQUIController {
protected:
    bool enhanceGetScannerInfo(QVariantMap* info) override
    {
        *info = {{QStringLiteral("ScannerName"), QStringLiteral("T20")},
                 {QStringLiteral("ScannerVersion"), QStringLiteral("1.00")},
                 {QStringLiteral("TotalScanCount"), 12500},
                 {QStringLiteral("RollerCount"), 3200},
                 {QStringLiteral("PadCount"), 3200},
                 {QStringLiteral("TotalCardScanCount"), 40}};
        return true;
    }
    bool enhanceClearRollerCount(bool) override { return true; }
    bool enhanceSetMaxScanLength(uint32_t) override { return true; }
    int runModalAlertWindow(QWidget*) override { return 1; }
};

QWidget* topLevelNamed(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// ---- checks of the settings window beyond the shared ones ----------------------------------

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A part of a compound control (a combo box's field, a spin box's editor, a scroll bar).
bool isPartOfControl(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QTextEdit*>(p))
            return true;
    }
    return qobject_cast<const QScrollBar*>(w) != nullptr;
}

// What of the widget shows in the window: its rectangle cut by every parent's.
QRect seenRect(const QWidget* w, const QWidget* window)
{
    QRect seen(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return seen & window->rect();
}

QList<QWidget*> seenWidgets(QWidget* window)
{
    QList<QWidget*> widgets;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || w->window() != window || !w->isVisibleTo(window) || isPartOfControl(w, window) ||
            seenRect(w, window).isEmpty())
            continue;
        widgets << w;
    }
    return widgets;
}

// Controls of different parents drawn over one another (a view laid over another view's
// controls); controls of one parent are the shared overlap check's.
QStringList crossOverlapProblems(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : seenWidgets(window))
        if (kdui::isControl(w))
            controls << w;
    QStringList problems;
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->parentWidget() == b->parentWidget() || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect shared = seenRect(a, window) & seenRect(b, window);
            if (!shared.isEmpty())
                problems << QStringLiteral("drawn over: %1 and %2 share %3 at %4,%5")
                                .arg(kdui::describe(a), kdui::describe(b), sizeText(shared.size()))
                                .arg(shared.x())
                                .arg(shared.y());
        }
    }
    return problems;
}

// A caption ("Roller count:") names the value beside it or below it: a caption with nothing
// there, or with an empty label there, shows the user a name without its value.
QStringList emptyValueProblems(QWidget* window)
{
    const QList<QWidget*> widgets = seenWidgets(window);
    QStringList problems;
    for (QWidget* w : widgets) {
        auto* caption = qobject_cast<QLabel*>(w);
        if (!caption || !caption->text().trimmed().endsWith(QLatin1Char(':')))
            continue;
        const QRect c = seenRect(caption, window);
        QWidget* value = nullptr;
        int best = INT_MAX;
        for (QWidget* other : widgets) {
            if (other == caption || other->isAncestorOf(caption) || caption->isAncestorOf(other))
                continue;
            // Only what shows something: a control, or a label even when it is empty; the
            // caption of the next row is no value.
            auto* label = qobject_cast<QLabel*>(other);
            if ((!kdui::isControl(other) && !label) || (label && label->text().trimmed().endsWith(QLatin1Char(':'))))
                continue;
            const QRect r = seenRect(other, window);
            const bool beside = r.left() >= c.right() - 2 && r.top() <= c.center().y() && r.bottom() >= c.center().y();
            const bool below = r.top() >= c.bottom() - 2 && r.top() - c.bottom() <= c.height() &&
                               r.left() < c.right() && r.right() > c.left();
            if (!beside && !below)
                continue;
            const int distance = beside ? r.left() - c.right() : r.top() - c.bottom() + 1000;
            if (distance < best) {
                best = distance;
                value = other;
            }
        }
        auto* label = qobject_cast<QLabel*>(value);
        if (!value)
            problems << QStringLiteral("empty value: %1 names nothing").arg(kdui::describe(caption));
        else if (label && label->text().trimmed().isEmpty() && label->pixmap().isNull())
            problems << QStringLiteral("empty value: %1 shows an empty %2").arg(kdui::describe(caption), kdui::describe(label));
    }
    return problems;
}

// Two buttons of one window that read the same give the user no way to tell them apart
// (buttons that each act on their own row are told apart by their accessible names).
QStringList sameTitleProblems(QWidget* window)
{
    QStringList problems;
    QHash<QString, QWidget*> seen;
    for (QWidget* w : seenWidgets(window)) {
        auto* button = qobject_cast<QPushButton*>(w);
        if (!button || button->text().isEmpty())
            continue;
        const QString text = button->accessibleName().isEmpty() ? button->text().remove(QLatin1Char('&'))
                                                                : button->accessibleName();
        if (QWidget* first = seen.value(text))
            problems << QStringLiteral("same title: %1 and %2").arg(kdui::describe(first), kdui::describe(button));
        else
            seen.insert(text, button);
    }
    return problems;
}

// At the size the window opens with, a panel shows all of itself: a settings panel that
// scrolls there (a box lower or narrower than what it holds) cuts its controls.
QStringList scrollProblems(QWidget* window)
{
    if (window->size() != window->property("t20WalkDefaultSize").toSize())
        return {};
    QStringList problems;
    for (QWidget* w : seenWidgets(window)) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || area->objectName() == QLatin1String("mPreviewFrame"))
            continue;
        const QSize room = area->viewport()->size();
        const QSize content = area->widget()->size();
        if (content.width() > room.width() || content.height() > room.height())
            problems << QStringLiteral("scrolls: %1 shows %2 of its %3")
                            .arg(kdui::describe(area), sizeText(room), sizeText(content));
    }
    return problems;
}

// A text that tells the user to click a button names one the window shows ("Click Preview"
// in a view without a Preview button leaves the user searching).
QStringList clickProblems(QWidget* window)
{
    const QList<QWidget*> widgets = seenWidgets(window);
    QStringList titles;
    for (QWidget* w : widgets)
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
            titles << button->text().remove(QLatin1Char('&')).remove(QStringLiteral("…")).trimmed();
    QStringList problems;
    for (QWidget* w : widgets) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* preview = dynamic_cast<ComKestoElectronicsT20ZQPreviewFrameView*>(w); preview && !preview->hasPreviewImage())
            text = preview->informationMessage();
        const QString click = QStringLiteral("Click ");
        for (qsizetype at = text.indexOf(click); at >= 0; at = text.indexOf(click, at + 1)) {
            const QString named = text.mid(at + click.size());
            const bool found = std::any_of(titles.begin(), titles.end(),
                                           [&named](const QString& title) { return named.startsWith(title); });
            if (!found)
                problems << QStringLiteral("click: %1 says \"%2\" and no button reads so")
                                .arg(kdui::describe(w), text.mid(at, 24));
        }
    }
    return problems;
}

// A button drawn as a picture with its title over it: the title stays on the picture.
QStringList pictureButtonProblems(QWidget* window)
{
    QStringList problems;
    for (QWidget* w : seenWidgets(window)) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* cell = button ? ComKestoElectronicsT20FRollOverButtonCell::cellOf(button) : nullptr;
        if (!cell || cell->isImageOnly() || button->text().isEmpty())
            continue;
        const QSizeF picture = cell->pictureSizeIn(QRectF(button->rect()));
        const qreal title = QFontMetricsF(button->font()).horizontalAdvance(button->text());
        if (!picture.isEmpty() && title > picture.width())
            problems << QStringLiteral("picture: %1's title needs %2, its picture is %3 wide")
                            .arg(kdui::describe(button))
                            .arg(title)
                            .arg(picture.width());
    }
    return problems;
}

// A unit said twice in one row ("Margin (mm): [0] 0mm") tells the user nothing the first
// did not.
QStringList doubledUnitProblems(QWidget* window)
{
    static const QRegularExpression unit(QStringLiteral("(?<![A-Za-z])(mm|px|pixels?|inch(es)?)(?![A-Za-z])|\""));
    struct Shown {
        QWidget* widget;
        QRect rect;
        QString unit;
    };
    QList<Shown> shown;
    for (QWidget* w : seenWidgets(window)) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            text = spin->text();
        const QRegularExpressionMatch match = unit.match(text);
        if (match.hasMatch())
            shown.append({w, seenRect(w, window), match.captured(0)});
    }
    QStringList problems;
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            const Shown& a = shown[i];
            const Shown& b = shown[j];
            if (a.unit == b.unit && std::abs(a.rect.center().y() - b.rect.center().y()) <= 6)
                problems << QStringLiteral("unit twice: %1 and %2 both say %3")
                                .arg(kdui::describe(a.widget), kdui::describe(b.widget), a.unit);
        }
    }
    return problems;
}

// The window's title as the user reads it: no padding of a fixed-width field in it.
QStringList titleProblems(QWidget* window)
{
    const QString title = window->windowTitle();
    if (title.isEmpty() || title == title.simplified())
        return {};
    return {QStringLiteral("title: \"%1\" holds padding").arg(title)};
}

QStringList windowProblems(QWidget* window)
{
    return titleProblems(window) + crossOverlapProblems(window) + emptyValueProblems(window) +
           sameTitleProblems(window) + clickProblems(window) + pictureButtonProblems(window) + doubledUnitProblems(window) +
           scrollProblems(window);
}

// The scanner as the window reads it from the virtual one: the name in its fixed-width field,
// padded with spaces, and the firmware version; the rest as the scripted scanner answers.
class WalkScanner : public ScriptedDriver {
public:
    uint32_t GetStatus(const char* key, void* value) override
    {
        if (std::string_view(key) != kStatusScannerInfo)
            return ScriptedDriver::GetStatus(key, value);
        uint8_t info[97] = {};
        std::memcpy(info, "T20 VIRTUAL     ", 16);
        std::memcpy(info + 64, "1.00", 4);
        info[96] = 1;
        std::memcpy(value, info, sizeof info);
        return 0;
    }
};

// A positioning preview's page as the scanner sends it at 150 dpi: a white A4 sheet with
// lines of dark "text".
QImage previewPage()
{
    QImage page(1240, 1754, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    for (int y = 150; y < 1600; y += 40)
        painter.fillRect(120, y, 1000 - (y % 7) * 40, 14, Qt::black);
    return page;
}

// One window state of a freshly set-up controller (a close key ends the window for good, so
// no state shares its controller with another).
struct SettingsState {
    bool scanning;
    const char* name;
    int mode;          // the tab to select (scanning dialogs)
    bool prescan;      // the prescan box ticked
    bool preview;      // a positioning preview shown
};

// The settings window as the data source sets it up: its settings, its scanner, its controller.
struct WalkWindow {
    explicit WalkWindow(bool scanning)
    {
        if (!caps.SetupCapabilities(CZQCapabilities::SSetupInputs{}))
            return;
        caps.SetupUserInterfaceParameters(&parameters);
        parameters.insert(QStringLiteral("ScannerObject"), QVariant::fromValue<IZQDriver*>(&scanner));
        ready = controller.mainWindow() && controller.setupMainUIWithParam(&parameters, scanning);
    }
    CZQCapabilities caps;
    QVariantMap parameters;
    WalkScanner scanner;
    WalkController controller;
    bool ready = false;
};

void visitSettingsWindow(const SettingsState& state, const kdui::Visitor& visit)
{
    WalkWindow walked(state.scanning);
    if (!walked.ready)
        return;
    WalkController& controller = walked.controller;
    QWidget* window = controller.mainWindow();
    controller.showMainWindow();
    if (state.scanning)
        controller.settingModeTab()->setCurrentIndex(state.mode);
    settle();
    if (state.prescan) {
        // Ticked as the user ticks it.
        if (auto* box = qobject_cast<QAbstractButton*>(ViewWithTag(controller.settingModeTab()->currentWidget(),
                                                                   +ZQTag::PrescanBox)))
            box->click();
        settle();
    }
    if (state.preview) {
        controller.setScanImage(previewPage(), QVariantList{150, true});
        controller.syncPrescanUI();
        settle();
    }
    const auto open = [&controller] {
        controller.showMainWindow();
        settle();
    };
    visit({QString::fromLatin1(state.name), window, kdui::CloseKeys::EscAndCtrlW, open});
    controller.hideMainWindow();
    settle();
}

// The palettes and panels over the scanning dialog's advanced mode, and its scan windows.
void visitPalettesAndPanels(const kdui::Visitor& visit)
{
    WalkWindow walked(true);
    if (!walked.ready)
        return;
    WalkController& controller = walked.controller;
    controller.showMainWindow();
    settle();
    // The palettes over the advanced mode.
    controller.settingModeTab()->setCurrentIndex(1);
    const struct {
        int which;
        const char* name;
    } palettes[] = {{kZQImagePalette, "image"}, {kZQGammaPalette, "tone"}, {kZQPreferencePalette, "preferences"}};
    for (const auto& p : palettes) {
        QWidget* palette = controller.palette(p.which);
        if (!palette)
            continue;
        const auto open = [palette] {
            palette->show();
            settle();
        };
        open();
        visit({QStringLiteral("t20-palette-%1").arg(QString::fromLatin1(p.name)), palette, kdui::CloseKeys::EscAndCtrlW,
               open});
        palette->hide();
    }
    // Info: the scanner's information, and its maintenance panel.
    const auto openInfo = [&controller] {
        controller.enhance().showScannerInformationPanel();
        settle();
    };
    openInfo();
    if (QWidget* info = topLevelNamed("mInfoPanel")) {
        visit({QStringLiteral("t20-panel-info"), info, kdui::CloseKeys::EscAndCtrlW, openInfo});
        openInfo();
        const auto openMaintenance = [&controller] {
            controller.enhance().showMaintenancePanel();
            settle();
        };
        openMaintenance();
        if (QWidget* maintenance = topLevelNamed("mMaintenancePanel")) {
            visit({QStringLiteral("t20-panel-maintenance"), maintenance, kdui::CloseKeys::EscAndCtrlW,
                   openMaintenance});
            maintenance->close();
        }
        info->close();
    }
    settle();
    // The scan: its progress window and the panel of a manual feed.
    controller.showProgressWindow();
    settle();
    if (QWidget* progress = controller.progressWindow())
        visit({QStringLiteral("t20-progress"), progress, kdui::CloseKeys::None, {}});
    controller.hideProgressWindow();
    controller.showScanPanel();
    // The panel says what the scanner waits for, as the data source tells it.
    controller.updateScanPanel(0);
    settle();
    if (QWidget* panel = controller.scanPanel())
        visit({QStringLiteral("t20-scan-panel"), panel, kdui::CloseKeys::None, {}});
    controller.hideScanPanel();
    controller.hideMainWindow();
    settle();
}

}  // namespace

kdui::Walk walk(const QString& bundleDir)
{
    return {QStringLiteral("T20"), [bundleDir](const kdui::Visitor& checks) {
                // Each window is visited at the size it opens with, which the scroll check
                // tells from the smaller sizes the walk tries after it.
                const kdui::Visitor visit = [&checks](const kdui::View& view) {
                    view.window->setProperty("t20WalkDefaultSize", view.window->size());
                    checks(view);
                };
                kd::Bundle::setMainBundlePath(bundleDir);
                // The scanning dialog in both modes, plain and with the prescan box ticked (the
                // preview area beside the settings); the palettes, panels and scan windows; the
                // settings-only dialog (the advanced settings alone), plain and after a preview.
                const SettingsState states[] = {
                    {true, "t20-settings-scan-simple", 0, false, false},
                    {true, "t20-settings-scan-simple-prescan", 0, true, false},
                    {true, "t20-settings-scan-advanced", 1, false, false},
                    {true, "t20-settings-scan-advanced-prescan", 1, true, false},
                };
                for (const SettingsState& state : states)
                    visitSettingsWindow(state, visit);
                visitPalettesAndPanels(visit);
                visitSettingsWindow({false, "t20-settings-settings", 1, false, false}, visit);
                visitSettingsWindow({false, "t20-settings-settings-preview", 1, false, true}, visit);
                kd::Bundle::setMainBundlePath(QString());
            },
            &windowProblems};
}

}  // namespace t20_walk
