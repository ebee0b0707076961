#include "PelloraUiWalk.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPainter>

#include <memory>

#include "AppMainCntlr.h"
#include "AppMainCntlrDevice.h"
#include "AppMainCntlrWindowUI.h"
#include "Foundation/Bundle.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdAlert.h"
#include "KdAlertPresenter.h"
#include "KdButtonCell.h"
#include "AppMainCntlrPreview.h"
#include "KdPreImageView.h"
#include "KdPreviewThumbnailListView.h"
#include "KdPreviewTopbar.h"
#include <QScrollArea>
#include "KdPreviewRecordKeys.h"
#include "KdWindow.h"
#include "PelBundleAccess.h"
#include "PelDeviceCntlrDelegate.h"
#include "PelFileNameSettingCntlr.h"
#include "PelFileOptionSettingCntlr.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelPrefsCntlr.h"
#include "PelUtilsMethod.h"
#include "KdHUDWindow.h"

namespace pellora_walk {

namespace {

namespace K = KdPreviewRecordKeys;

// The scanner is not there: the walk sets the states itself.
class IdleDevice : public AppMainCntlrDevice {
public:
    uint32_t curDSState() const override { return 40; }
    bool isOpenScnPanel() const override { return false; }
    bool openDS(std::shared_ptr<PelScanSettingMdl>, bool) override { return false; }
    void setIsScanCancel(bool) override {}
    bool isScanCancel() const override { return false; }
    bool isRunningMemXfer() const override { return false; }
    bool isFinishMSGReset() const override { return false; }
    bool wasSentCancelToDS() const override { return false; }
    void resetTmpFileIndex() override {}
};

class QuietPeers : public AppMainCntlrPeers {};

// Alerts the walk did not ask for are answered at once (a walk has no user).
class AnsweringAlerts : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest&) override { return 1; }
};

// A page as a scan hands it over: a printed sheet with a few lines of text.
QImage pagePicture(int index)
{
    QImage page(210, 297, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::darkGray);
    for (int line = 0; line < 18; ++line)
        painter.drawLine(20, 40 + line * 12, 190 - (line * 37 + index * 13) % 60, 40 + line * 12);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 10, 170, 20), Qt::AlignLeft, QStringLiteral("Page %1").arg(index + 1));
    return page;
}

// The application's windows over a controller without a scanner, with the bundle's texts.
class Session {
public:
    explicit Session(const QString& bundleDir)
    {
        kd::Bundle::setMainBundlePath(bundleDir);
        defaults = std::make_shared<PelMemoryUserDefaults>();
        PelModelEnv env;
        env.userDefaults = defaults;
        env.localizedString = [](const QString& key) { return kd::Bundle::main().localizedString(key); };
        env.currentLocaleStr = [] { return QStringLiteral("English"); };
        envScope = std::make_unique<PelModelEnvScope>(env);
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        ui = std::make_shared<AppMainCntlrWindowUI>();
        ui->setBandAnimator([](QWidget*, const QRect&, const QRect&) {});
        cntlr = std::make_unique<AppMainCntlr>(ui, std::make_shared<IdleDevice>(), std::make_shared<QuietPeers>());
        ui->setController(cntlr.get());
        ui->connectPreferencePanels();
        makeJobs();
        ui->awakeFromNib();
        ui->reflectValueMainView();
        ui->pelMainWindow()->show();
        PelUtilsMethod::removeTmpFolder();
        PelUtilsMethod::createTmpFolder(false);
    }
    ~Session()
    {
        cntlr->releaseImgInfoArray(false);
        PelUtilsMethod::removeTmpFolder();
        ui->endProcWindow();
        PelFileNameSettingCntlr::terminateFileNameSettingCntlr();
        PelFileOptionSettingCntlr::terminateFileOptionSettingCntlr();
        PelPrefsCntlr::terminatePrefsCntlr();
        kd::MainThread::runEventLoopFor(0.01);
        ui->pelMainWindow()->hide();
        ui->setController(nullptr);
        cntlr.reset();
        ui.reset();
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        envScope.reset();
        kd::Bundle::setMainBundlePath(QString());
    }

    // The free scan, a saving job, a mailing job and a printing job, as a user keeps them.
    void makeJobs()
    {
        struct Row {
            const char* title;
            int function;
        };
        const Row rows[] = {{"Invoices to the accounts folder", 0}, {"Letters by e-mail", 1}, {"Print a copy", 2}};
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            if (slot >= 2 && slot < 5) {
                job->setJList_Title(QString::fromUtf8(rows[slot - 2].title));
                job->setJList_FunctionType(rows[slot - 2].function);
            }
            list.push_back(job);
        }
        cntlr->setJobListMdlArray(list);
        ui->reloadJobTable();
    }

    void toMain(int row)
    {
        ui->endProcWindow();
        cntlr->setAppState(AppMainCntlr::kStateMain);
        ui->transitionViewToMain();
        cntlr->selectJobRow(row);
        ui->updateMainTopView(false);
        settle();
    }

    // Pages of a free scan as the device controller hands them over.
    void addPages(int count)
    {
        const int first = int(cntlr->countOfImgInfoDict());
        if (first == 0)
            cntlr->initImgInfoArray();
        for (int i = first; i < first + count; ++i) {
            const QString path = PelUtilsMethod::tmpImageFilePath(i);
            const QImage picture = pagePicture(i).convertToFormat(QImage::Format_RGB888);
            // The page's file holds its rows of pixels as the scanner delivered them.
            QFile raw(path);
            if (raw.open(QIODevice::WriteOnly)) {
                for (int y = 0; y < picture.height(); ++y)
                    raw.write(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
            }
            PelScannedPage page;
            page.record = {{K::kName, QFileInfo(path).fileName()},
                           {K::kWidth, picture.width()},
                           {K::kHeight, picture.height()},
                           {K::kBpp, 24}};
            page.preview = picture;
            page.thumbnail = picture.scaled(picture.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            cntlr->addImgInfo(page);
        }
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::shared_ptr<PelMemoryUserDefaults> defaults;
    std::unique_ptr<PelModelEnvScope> envScope;
    AnsweringAlerts alerts;
    std::shared_ptr<AppMainCntlrWindowUI> ui;
    std::unique_ptr<AppMainCntlr> cntlr;
};

void visitMainWindow(Session& s, const kdui::Visitor& visit)
{
    QWidget* window = s.ui->pelMainWindow();
    const auto view = [&](const char* name) { visit({QString::fromLatin1(name), window, kdui::CloseKeys::None, {}}); };

    s.toMain(0);
    view("pellora-main-free-scan");
    s.toMain(2);
    view("pellora-main-job-list");

    // A free scan under way: the preview takes the right pane, the process window reports.
    // The free scan may scan more, so its pages wait in the preview when the scanner stops.
    s.cntlr->jobListMdlAtIndex(0)->setJList_IsContinueScan(true);
    s.toMain(0);
    s.cntlr->setAppState(AppMainCntlr::kStateReady);
    s.ui->transitionViewToScanning();
    s.cntlr->setAppState(AppMainCntlr::kStateScanning);
    s.addPages(1);
    view("pellora-main-scanning");
    if (QWidget* process = s.ui->processWindow()) {
        s.ui->setStateInfoStrForProcWin(PelBundleAccess::localizedString(QStringLiteral("ScanState_Scning")),
                                        PelBundleAccess::localizedString(QStringLiteral("ScanInfo_DiplayScanPanel")));
        visit({QStringLiteral("pellora-process-scanning"), process, kdui::CloseKeys::None, {}});
    }

    // The scan has finished: its pages wait in the preview for Scan More or Finish.
    s.addPages(4);
    s.cntlr->setAppState(AppMainCntlr::kStateScanFinished);
    s.ui->endProcWindow();
    s.ui->preview()->updateControls();
    s.settle();
    view("pellora-main-preview");

    // The output to confirm.
    s.cntlr->setAppState(AppMainCntlr::kStateConfirm);
    s.ui->transitionViewToConfirmOutput();
    s.settle();
    view("pellora-main-confirm");

    // The output has finished.
    s.cntlr->setAppState(AppMainCntlr::kStateOutputStarted);
    s.cntlr->setAppState(AppMainCntlr::kStateDone);
    s.settle();
    if (QWidget* process = s.ui->processWindow())
        visit({QStringLiteral("pellora-process-finished"), process, kdui::CloseKeys::None, {}});
    s.cntlr->releaseImgInfoArray(false);
    s.toMain(2);
}

void visitPanels(Session& s, const kdui::Visitor& visit)
{
    s.toMain(2);
    // The preferences window, tab by tab.
    PelPrefsCntlr* prefs = PelPrefsCntlr::sharedPrefsCntlr();
    const char* tabs[][2] = {{"ToolItem_General_ID", "general"},
                             {"ToolItem_Email_ID", "email"},
                             {"ToolItem_Themes_ID", "themes"},
                             {"ToolItem_Plugin_ID", "plugins"}};
    for (const auto& tab : tabs) {
        const QString id = QString::fromLatin1(tab[0]);
        const auto open = [prefs, id] {
            prefs->runModalPrefs();
            prefs->changeToolbarItem(id);
            Session::settle();
        };
        open();
        visit({QStringLiteral("pellora-prefs-%1").arg(QString::fromLatin1(tab[1])), prefs->prefsPanel(),
               kdui::CloseKeys::EscAndCtrlW, open});
        prefs->closePrefsPanel();
    }
    s.settle();

    // The file-name panel and the file-option panels of a saving job.
    PelFileNameSettingCntlr* names = PelFileNameSettingCntlr::sharedFileNameSettingCntlr();
    const auto openNames = [names] {
        names->runModalFileNameSttngPnl();
        Session::settle();
    };
    openNames();
    visit({QStringLiteral("pellora-panel-file-name"), names->fileNameSettingPanel(), kdui::CloseKeys::EscAndCtrlW,
           openNames});
    names->fileNameSettingPanel()->hide();

    using Options = PelFileOptionSettingCntlr;
    Options* options = Options::sharedFileOptionSettingCntlr();
    const struct {
        int format;
        const char* name;
    } formats[] = {{Options::kFormatPDF, "pdf"}, {Options::kFormatTIFF, "tiff"}, {Options::kFormatJPEG, "jpeg"}};
    for (const auto& format : formats) {
        const int f = format.format;
        const auto open = [options, f] {
            options->runModalFileOptionPnl(f);
            Session::settle();
        };
        open();
        KdHUDWindow* panel = f == Options::kFormatPDF    ? options->opPDFPanel()
                             : f == Options::kFormatTIFF ? options->opTIFFPanel()
                                                         : options->opCompPanel();
        visit({QStringLiteral("pellora-panel-options-%1").arg(QString::fromLatin1(format.name)), panel,
               kdui::CloseKeys::EscAndCtrlW, open});
        panel->hide();
        s.settle();
    }
}

void visitAlertAndAbout(Session& s, const kdui::Visitor& visit)
{
    // A themed alert as the workflow raises it: a message, an explanation, two answers.
    KdAlert alert(s.ui->pelMainWindow());
    alert.setMessageText(PelBundleAccess::localizedString(QStringLiteral("Err_AlreadySameFileForJobScan")));
    alert.setInformativeText(PelBundleAccess::localizedString(QStringLiteral("Err_NotUseScannerDriver")));
    alert.addButtonWithTitle(PelBundleAccess::localizedString(QStringLiteral("OK")), QStringLiteral("\r"));
    alert.addButtonWithTitle(PelBundleAccess::localizedString(QStringLiteral("Cancel")), QStringLiteral("\x1b"));
    const auto openAlert = [&alert] {
        alert.layoutAlertParts();
        alert.show();
        Session::settle();
    };
    openAlert();
    visit({QStringLiteral("pellora-alert"), &alert, kdui::CloseKeys::Esc, openAlert});
    alert.hide();

    const auto openAbout = [&s] {
        s.ui->showPelAbout();
        Session::settle();
    };
    openAbout();
    visit({QStringLiteral("pellora-about"), s.ui->aboutWindow(), kdui::CloseKeys::EscAndCtrlW, openAbout});
    s.ui->aboutWindow()->hide();
}

// Themed buttons draw the theme's end pieces at their own size: the frame must hold them.
QStringList partsProblems(QWidget* window)
{
    QStringList problems;
    // The button class has no meta-object of its own: found among the abstract buttons.
    for (QAbstractButton* abstract : window->findChildren<QAbstractButton*>()) {
        auto* button = dynamic_cast<KdButton*>(abstract);
        if (!button || button->window() != window || !button->isVisibleTo(window))
            continue;
        const QSize parts = button->partsExtent();
        if (parts.isEmpty() && button->text().isEmpty())
            problems << QStringLiteral("no image: %1: the theme has no parts for it").arg(kdui::describe(button));
        if (parts.width() > button->width() || parts.height() > button->height())
            problems << QStringLiteral("parts cut: %1: the theme's parts need %2x%3, the frame is %4x%5")
                            .arg(kdui::describe(button))
                            .arg(parts.width())
                            .arg(parts.height())
                            .arg(button->width())
                            .arg(button->height());
    }
    return problems;
}

}  // namespace

kdui::Walk walk(const QString& bundleDir)
{
    return {QStringLiteral("Pellora"),
            [bundleDir](const kdui::Visitor& visit) {
                Session session(bundleDir);
                visitMainWindow(session, visit);
                visitPanels(session, visit);
                visitAlertAndAbout(session, visit);
            },
            partsProblems};
}

}  // namespace pellora_walk
