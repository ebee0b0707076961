// The settings window controller: roll-over looks of the image buttons and the images of
// the brightness and contrast step controls.
#include "ui/ComKestoElectronicsT20ZQUIController.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QToolButton>

#include "ui/ZQControlsByTag.h"
#include "ui/ZQImages.h"
#include "ui/ZQRollOverButtonCell.h"
#include "ui/ZQRollOverInitiator.h"

namespace {

enum class EContainer { Window, SimpleView, AdvanceView, ScanPanel };

struct RollOverRow {
    EContainer container;
    int tag;
    const char* imageStem;
    bool allLooks;  // all six looks, else only normal and disabled
};

// The roll-over buttons and the stems of their image names.
constexpr RollOverRow kRollOverButtons[] = {
    {EContainer::Window, 701, "TPL_ZoomIn", false},      {EContainer::Window, 702, "TPL_ZoomOut", false},
    {EContainer::Window, 703, "TPL_DragSwitch", false},  {EContainer::Window, 704, "TPL_GloveSwitch", false},
    {EContainer::Window, 705, "TPL_Info", false},        {EContainer::Window, 706, "TPL_Help", false},
    {EContainer::SimpleView, 610, "SPL_Scan", true},     {EContainer::SimpleView, 611, "SPL_Scan", true},
    {EContainer::AdvanceView, 600, "DTL_Scan", true},    {EContainer::ScanPanel, 800, "SPN_Scan", true},
};

// File-name endings of the six looks, in slot order.
constexpr const char* kLookSuffixes[kZQRollOverImageCount] = {"_N", "_S", "_NF", "_SF", "_G", "_C"};

struct StepRow {
    int tag;
    const char* imageStem;
    bool advancedOnly;
};

constexpr StepRow kStepControls[] = {
    {+ZQTag::BrightnessDarkMark, "SPL_BrightnessHi", false},
    {+ZQTag::BrightnessLightMark, "SPL_BirghtnessLow", false},
    {+ZQTag::ContrastLowMark, "SPL_ContrastHi", false},
    {+ZQTag::ContrastHighMark, "SPL_ContrastLow", false},
    {+ZQTag::BackBrightnessDarkMark, "SPL_BrightnessHi", true},
    {+ZQTag::BackBrightnessLightMark, "SPL_BirghtnessLow", true},
    {+ZQTag::BackContrastLowMark, "SPL_ContrastHi", true},
    {+ZQTag::BackContrastHighMark, "SPL_ContrastLow", true},
};

// The image names of a row: all six looks, or only normal and disabled.
QStringList LookNames(const char* stem, bool allLooks) {
    QStringList names;
    for (int look = 0; look < kZQRollOverImageCount; ++look) {
        if (!allLooks && look != kZQLookNormal && look != kZQLookDisabled) continue;
        names << QString::fromLatin1(stem) + QString::fromLatin1(kLookSuffixes[look]);
    }
    return names;
}

}  // namespace

void ComKestoElectronicsT20ZQUIController::setupRollOverButtons() {
    mEnhance->loadEnhanceWindows();
    auto containerOf = [this](EContainer which) -> QWidget* {
        switch (which) {
            case EContainer::Window: return mainWindow();
            case EContainer::SimpleView: return simpleModeView();
            case EContainer::AdvanceView: return advanceModeView();
            case EContainer::ScanPanel: return scanPanel();
        }
        return nullptr;
    };
    for (const RollOverRow& row : kRollOverButtons) {
        QWidget* found = ViewWithTag(containerOf(row.container), row.tag);
        // The window's zoom and mode buttons stand in the preview's tool view, which joins the
        // window only when the preview is first shown.
        if (found == nullptr && row.container == EContainer::Window) found = ViewWithTag(toolView(), row.tag);
        auto* button = qobject_cast<QAbstractButton*>(found);
        if (button == nullptr) continue;
        ComKestoElectronicsT20FRollOverButtonCell::Images images;
        for (int look = 0; look < kZQRollOverImageCount; ++look) {
            if (!row.allLooks && look != kZQLookNormal && look != kZQLookDisabled) continue;
            images[static_cast<size_t>(look)] =
                ZQBundlePixmap(QString::fromLatin1(row.imageStem) + QString::fromLatin1(kLookSuffixes[look]));
        }
        auto* cell = ComKestoElectronicsT20FRollOverButtonCell::cellOf(button);
        if (cell == nullptr) {
            cell = new ComKestoElectronicsT20FRollOverButtonCell();
            cell->installOn(button);
        }
        auto* tool = qobject_cast<QToolButton*>(button);
        cell->setImageOnly(tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
        cell->setButtonImages(images);
        cell->setRollOverEnabled(true);
    }

    for (const StepRow& row : kStepControls) {
        const QPixmap normal = ZQBundlePixmap(QString::fromLatin1(row.imageStem) + QStringLiteral("_N"));
        const QPixmap disabled = ZQBundlePixmap(QString::fromLatin1(row.imageStem) + QStringLiteral("_G"));
        if (normal.isNull() || disabled.isNull()) continue;
        const QVariantList pair{normal, disabled};
        // The tone views join their mode views only when the tone panel is filled, after
        // this set-up, so they are searched on their own as well.
        QList<QWidget*> containers{advanceModeView(), mTone->advImageSettingView};
        if (!row.advancedOnly) containers << simpleModeView() << mTone->simpleView << mBasic->basicSheet("mDetectPageTypePanel");
        for (QWidget* container : containers) {
            if (QWidget* control = ViewWithTag(container, row.tag)) control->setProperty("representedObject", pair);
        }
    }

    if (!mEnhance->rollOverInitiator) mEnhance->rollOverInitiator = std::make_shared<ComKestoElectronicsT20FRollOverInitiator>();
    if (!mEnhance->scanPanelRollOverInitiator)
        mEnhance->scanPanelRollOverInitiator = std::make_shared<ComKestoElectronicsT20FRollOverInitiator>();
    mEnhance->rollOverInitiator->startWithWindow(mainWindow());
    mEnhance->scanPanelRollOverInitiator->startWithWindow(scanPanel());
}

QStringList ZQRollOverImageNames() {
    QStringList names;
    for (const RollOverRow& row : kRollOverButtons) names << LookNames(row.imageStem, row.allLooks);
    for (const StepRow& row : kStepControls) names << LookNames(row.imageStem, false);
    names.removeDuplicates();
    return names;
}
