// Fakes of the narrow interfaces the settings window's panels take, for tests that build a
// panel alone: the settings model over a capability pool, a host window with the two mode
// views whose panel .ui files come from the sources, and the preview.
#pragma once

#include <QDir>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "CZQCapabilities.h"
#include "ui/BundleNib.h"
#include "ui/ZQBasicPanel.h"
#include "ui/ZQPanelPorts.h"

// The model over a capability pool set up as the data source sets it up.
struct FakeModel : IZQSettingsModel {
    bool setUp() {
        if (!caps.SetupCapabilities(CZQCapabilities::SSetupInputs{})) return false;
        pool = caps.Pool();
        caps.SetupUserInterfaceParameters(&parameters);
        return true;
    }
    CZQCapabilities caps;
    CCapPool* pool = nullptr;
    QVariantMap parameters;
    CCapPool* settings() const override { return pool; }
    const QVariantMap& uiParameters() const override { return parameters; }
};

// A window with the two mode views; the panel's .ui comes from the sources.
struct FakeHost : IZQPanelHost {
    FakeHost() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(simple);
        layout->addWidget(advanced);
        new QVBoxLayout(simple);
        new QVBoxLayout(advanced);
    }
    ~FakeHost() override {
        for (QWidget* w : owned)
            if (w->parentWidget() == nullptr) delete w;
    }
    QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
    QWidget* currentView() const override { return simpleShown ? simple : advanced; }
    bool isSimpleMode() const override { return simpleShown; }
    bool isSetupSequence() const override { return false; }
    QWidget* simpleModeView() const override { return simple; }
    QWidget* advanceModeView() const override { return advanced; }
    void insertPanel(QWidget* modeView, QWidget* panel) override {
        owned.removeAll(panel);
        modeView->layout()->addWidget(panel);
        inserted.push_back(panel);
    }
    QList<QWidget*> loadPanelNib(const QString& name) override {
        QList<QWidget*> loaded;
        const QString path = QDir(QStringLiteral(KD_SOURCE_DIR "/T20/Resources")).filePath(name + QStringLiteral(".ui"));
        if (LoadNibFile(path, ZQUIClassMap(), &ResourcePeeker, &loaded) == 0) return {};
        owned += loaded;
        return loaded;
    }
    QWidget* topLevelWindow(const QString& objectName) const override {
        for (QWidget* w : owned)
            if (w->objectName() == objectName) return w;
        return nullptr;
    }
    void releaseTopLevelWindow(QWidget* w) override { owned.removeAll(w); }

    QWidget window;
    QWidget* simple = new QWidget(&window);
    QWidget* advanced = new QWidget(&window);
    bool simpleShown = true;
    QList<QWidget*> owned;
    std::vector<QWidget*> inserted;
};

// The preview: whether it shows an image, its document view (none unless given) and the
// area strip it took.
struct FakePreview : IZQAreaPreview {
    bool image = false;
    bool positioning = false;
    ComKestoElectronicsT20ZQPreviewFrameView* frame = nullptr;
    QWidget* strip = nullptr;
    bool hasScanImage() const override { return image; }
    ComKestoElectronicsT20ZQPreviewFrameView* previewFrame() const override { return frame; }
    void setScanAreaSettingView(QWidget* view) override { strip = view; }
    bool isPositioningPrescan() const override { return positioning; }
};

