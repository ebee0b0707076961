// A main controller over the real main window, with a device controller stand-in, peers that
// do nothing, user defaults in memory and texts that are their keys.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>

#include <memory>
#include <ostream>

#include "AppMainCntlr.h"
#include "AppMainCntlrWindowUI.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"
#include "StagedThemeArt.h"

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class StubDevice : public AppMainCntlrDevice {
public:
    uint32_t curDSState() const override { return dsState; }
    bool isOpenScnPanel() const override { return false; }
    bool openDS(std::shared_ptr<PelScanSettingMdl>, bool) override { return false; }
    void setIsScanCancel(bool cancel) override { scanCancel = cancel; }
    bool isScanCancel() const override { return scanCancel; }
    bool isRunningMemXfer() const override { return false; }
    bool isFinishMSGReset() const override { return false; }
    bool wasSentCancelToDS() const override { return false; }
    void resetTmpFileIndex() override {}

    uint32_t dsState = 30;
    bool scanCancel = false;
};

class QuietPeers : public AppMainCntlrPeers {};

// A click in the middle of the widget, as the user makes it (through the application's
// event filters, so a shield over the window swallows it).
inline void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Alerts are answered with their first button and counted.
class CountingAlerts : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest&) override
    {
        ++count;
        return 1;
    }
    int count = 0;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStagedThemeArt();
        defaults = std::make_shared<PelMemoryUserDefaults>();
        PelModelEnv env;
        env.userDefaults = defaults;
        env.localizedString = [](const QString& key) { return key; };
        envScope = std::make_unique<PelModelEnvScope>(env);
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        ui = std::make_shared<AppMainCntlrWindowUI>();
        // The band's animation is checked by its frames, not by waiting for it.
        ui->setBandAnimator([this](QWidget*, const QRect& from, const QRect& to) {
            animations.append({from, to});
        });
        device = makeDevice();
        cntlr = std::make_unique<AppMainCntlr>(ui, device, std::make_shared<QuietPeers>());
        ui->setController(cntlr.get());
        makeJobs();
        ui->awakeFromNib();
        ui->pelMainWindow()->resize(1000, 700);
    }
    void TearDown() override
    {
        ui->endProcWindow();
        ui->setController(nullptr);
        cntlr.reset();
        ui.reset();
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        envScope.reset();
    }
    // Slot 0 the free scan, slots 2 .. 1 + count titled jobs of the function.
    void makeJobs(int count = 3, int function = 0)
    {
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            if (slot < 2 + count) {
                job->setJList_Title(QStringLiteral("Job %1").arg(slot));
                job->setJList_FunctionType(function);
            }
            list.push_back(job);
        }
        cntlr->setJobListMdlArray(list);
        ui->reloadJobTable();
    }
    // The device controller stand-in the controller is made with.
    virtual std::shared_ptr<StubDevice> makeDevice() { return std::make_shared<StubDevice>(); }
    std::shared_ptr<PelJobListSettingMdl> job(int slot) { return cntlr->jobListMdlAtIndex(slot); }
    void select(int row) { cntlr->selectJobRow(row); }
    QString procText(int tag) const
    {
        auto* label = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(ui->processContentView(), tag));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QWidget* procItem(int tag) const { return PelUtilsMethod::itemInViewFromTag(ui->processContentView(), tag); }
    // Shown in its window as far as the widget tree says (the windows themselves may be
    // hidden in a test).
    static bool shownInTree(const QWidget* w) { return w && !w->isHidden(); }

    std::shared_ptr<PelMemoryUserDefaults> defaults;
    std::unique_ptr<PelModelEnvScope> envScope;
    CountingAlerts alerts;
    std::shared_ptr<AppMainCntlrWindowUI> ui;
    std::shared_ptr<StubDevice> device;
    std::unique_ptr<AppMainCntlr> cntlr;
    QList<QPair<QRect, QRect>> animations;
};
