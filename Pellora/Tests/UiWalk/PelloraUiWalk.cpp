#include "PelloraUiWalk.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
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
#include "KdMenuView.h"
#include "KdTextCells.h"
#include "KdTextField.h"
#include "KdUI.h"
#include "PelFuncSettingMdl.h"
#include "PrefsWindowTags.h"

#include <QComboBox>
#include <cmath>
#include <cstring>

namespace pellora_walk {

namespace {

namespace K = KdPreviewRecordKeys;

// The scanner is not there: the walk sets the states itself.
class IdleDevice : public AppMainCntlrDevice {
public:
    uint32_t curDSState() const override { return dsState; }
    // 30: the data source is open and ready (where the not-connected view may show).
    uint32_t dsState = 40;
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

// The stored jobs the walk shows one by one, from the first job slot on.
struct StoredJob {
    const char* name;
    const char* title;
    int function;
};
constexpr int kFirstJobSlot = 2;
constexpr StoredJob kJobs[] = {{"save", "Invoices to the accounts folder", PelFuncSettingMdl::FuncSave},
                               {"mail", "Letters by e-mail", PelFuncSettingMdl::FuncMail},
                               {"print", "Print a copy", PelFuncSettingMdl::FuncPrint},
                               {"application", "Photos to the album", PelFuncSettingMdl::FuncApplication}};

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
        // The program's own start: its look before its first window, its stored theme once
        // the preferences are wired.
        AppMainCntlrWindowUI::installApplicationLook();
        ui = std::make_shared<AppMainCntlrWindowUI>();
        ui->setBandAnimator([](QWidget*, const QRect&, const QRect&) {});
        device = std::make_shared<IdleDevice>();
        cntlr = std::make_unique<AppMainCntlr>(ui, device, std::make_shared<QuietPeers>());
        ui->setController(cntlr.get());
        ui->connectPreferencePanels();
        ui->checkAndUpdateTheme();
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
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            // The free scan's and the heading's rows are titled as the program stores them, so
            // that the table counts them and shows every job after them.
            if (slot < kFirstJobSlot)
                job->setJList_Title(slot == 0 ? QStringLiteral("FirstScanTitle") : QStringLiteral("JobsTitle"));
            if (slot >= kFirstJobSlot && slot < kFirstJobSlot + int(std::size(kJobs))) {
                job->setJList_Title(QString::fromUtf8(kJobs[slot - kFirstJobSlot].title));
                job->setJList_FunctionType(kJobs[slot - kFirstJobSlot].function);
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

    // The job of the row started from the main window, with its first pages scanned.
    void startScan(int row, int pages)
    {
        toMain(row);
        cntlr->setAppState(AppMainCntlr::kStateReady);
        ui->transitionViewToScanning();
        cntlr->setAppState(AppMainCntlr::kStateScanning);
        addPages(pages);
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
    std::shared_ptr<IdleDevice> device;
    std::unique_ptr<AppMainCntlr> cntlr;
};

void visitMainWindow(Session& s, const kdui::Visitor& visit)
{
    QWidget* window = s.ui->pelMainWindow();
    const auto view = [&](const char* name) { visit({QString::fromLatin1(name), window, kdui::CloseKeys::None, {}}); };

    s.toMain(0);
    view("pellora-main-free-scan");
    for (int i = 0; i < int(std::size(kJobs)); ++i) {
        s.toMain(kFirstJobSlot + i);
        visit({QStringLiteral("pellora-main-job-%1").arg(QString::fromLatin1(kJobs[i].name)), window,
               kdui::CloseKeys::None, {}});
    }

    // The agent reports the scanner as not reachable: the window shows why instead of its views.
    s.device->dsState = 30;
    s.cntlr->setConnectStatus(1);
    s.ui->checkConnect();
    s.settle();
    view("pellora-main-not-connected");
    s.cntlr->setConnectStatus(0);
    s.ui->checkConnect();
    s.device->dsState = 40;

    // A free scan under way: the preview takes the right pane, the process window reports.
    // The free scan may scan more, so its pages wait in the preview when the scanner stops.
    s.cntlr->jobListMdlAtIndex(0)->setJList_IsContinueScan(true);
    s.startScan(0, 1);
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
    // A window wider than it opens: the confirm view's buttons follow the setting area's middle.
    const QSize opened = window->size();
    window->resize(1400, opened.height());
    s.settle();
    view("pellora-main-confirm-wide");
    window->resize(opened);
    s.settle();

    // The output has finished.
    s.cntlr->setAppState(AppMainCntlr::kStateOutputStarted);
    s.cntlr->setAppState(AppMainCntlr::kStateDone);
    s.settle();
    if (QWidget* process = s.ui->processWindow())
        visit({QStringLiteral("pellora-process-finished"), process, kdui::CloseKeys::None, {}});
    s.cntlr->releaseImgInfoArray(false);

    // A stored job without a confirm view whose scan has ended: the window stays until the
    // output takes it over, and says meanwhile what is going on.
    const auto saving = s.cntlr->jobListMdlAtIndex(kFirstJobSlot);
    saving->setJList_IsConfirmOutput(false);
    saving->setJList_IsContinueScan(false);
    // The free scan above left its scan-more state behind; a new job starts without it.
    s.cntlr->setIsContinueScanState(false);
    s.startScan(kFirstJobSlot, 2);
    s.cntlr->setAppState(AppMainCntlr::kStateWriting);
    // The window as the scan's end leaves it, before the controller starts the output (the
    // program shows it for as long as the output takes to start).
    s.ui->updateUIByAppState(AppMainCntlr::kStateScanFinished);
    s.settle();
    if (QWidget* process = s.ui->processWindow())
        visit({QStringLiteral("pellora-process-scan-finished"), process, kdui::CloseKeys::None, {}});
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

// A themed control drawn alone into a picture with a margin round its frame, at the window's
// pixel ratio: what the theme draws for it, without its title.
struct DrawnControl {
    QImage picture;
    QRect frame;  // in the picture's pixels
    qreal ratio = 1;
};

constexpr int kMargin = 8;

DrawnControl drawControl(QWidget* control, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    DrawnControl drawn;
    drawn.ratio = control->devicePixelRatioF();
    const QSize points = control->size() + QSize(2 * kMargin, 2 * kMargin);
    drawn.picture = QImage((QSizeF(points) * drawn.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.picture.setDevicePixelRatio(drawn.ratio);
    drawn.picture.fill(Qt::transparent);
    {
        QPainter painter(&drawn.picture);
        draw(painter, QRectF(kMargin, kMargin, control->width(), control->height()));
    }
    drawn.frame = QRectF(kMargin * drawn.ratio, kMargin * drawn.ratio, control->width() * drawn.ratio,
                         control->height() * drawn.ratio)
                      .toAlignedRect();
    return drawn;
}

bool sameColour(QRgb a, QRgb b)
{
    constexpr int kTolerance = 24;
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance && std::abs(qAlpha(a) - qAlpha(b)) <= kTolerance;
}

// Columns from..to (pixels) of a drawn picture that do not repeat the reference column
// within the frame's rows, the first three of them; `skip` holds point ranges across the frame
// that carry a picture of their own.
QStringList unlikeColumns(const DrawnControl& drawn, int reference, int from, int to,
                          const QList<QPair<qreal, qreal>>& skip)
{
    const QImage& img = drawn.picture;
    const qreal r = drawn.ratio;
    QStringList columns;
    for (int x = from; x <= to; ++x) {
        const qreal point = (x - drawn.frame.x()) / r;
        bool skipped = false;
        for (const auto& [first, end] : skip)
            skipped = skipped || (point >= first - 1 && point <= end + 1);
        if (skipped)
            continue;
        for (int y = drawn.frame.top(); y <= drawn.frame.bottom(); ++y) {
            if (!sameColour(img.pixel(x, y), img.pixel(reference, y))) {
                columns << QStringLiteral("column %1 row %2 (%3 where the end shows %4)")
                               .arg(x - drawn.frame.x())
                               .arg(y - drawn.frame.y())
                               .arg(QColor::fromRgba(img.pixel(x, y)).name(QColor::HexArgb),
                                    QColor::fromRgba(img.pixel(reference, y)).name(QColor::HexArgb));
                break;
            }
        }
        if (columns.size() >= 3)
            break;
    }
    return columns;
}

// Problems of a control drawn from three slices whose ends are `leftWidth` and `rightWidth`
// points wide: paint outside the frame, and columns between the ends' straight edges that do not
// repeat the last column of the left end (a seam, a lid or a slice out of register).
// `skip` holds point ranges across the frame that carry a picture of their own.
QStringList sliceProblems(const QString& name, const DrawnControl& drawn, qreal leftWidth, qreal rightWidth,
                          const QList<QPair<qreal, qreal>>& skip)
{
    QStringList problems;
    const QImage& img = drawn.picture;
    int outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!drawn.frame.contains(x, y) && qAlpha(img.pixel(x, y)) > 0)
                ++outside;
    if (outside > 0)
        problems << QStringLiteral("drawn outside its frame: %1: %2 pixels").arg(name).arg(outside);
    const qreal r = drawn.ratio;
    const int reference = drawn.frame.x() + int(std::ceil(leftWidth * r)) - 1;
    const int last = drawn.frame.x() + int(std::floor((drawn.frame.width() / r - rightWidth) * r));
    const QStringList columns = unlikeColumns(drawn, reference, reference + 1, last, skip);
    if (!columns.isEmpty())
        problems << QStringLiteral("slices do not meet: %1 at %2x: %3").arg(name).arg(r).arg(columns.join(QStringLiteral(", ")));
    return problems;
}

// The drawn height band of a control's end pieces within its frame (points, from the top).
QPair<qreal, qreal> bodyBand(const QMap<int, QImage>& parts, qreal height)
{
    const qreal ends = std::max(KdUI::imageSize(parts.value(0)).height(), KdUI::imageSize(parts.value(2)).height());
    if (ends <= 0)
        return {0, height};
    const qreal bottomGap = int((height - ends) * 0.5);
    return {height - ends - bottomGap, height - bottomGap};
}

// The preview's top bar as the theme draws it behind its thumbnails and arrow buttons: every
// pixel of its frame painted, and each run between an end and the selector (or the selector's
// own middle) repeating its end's column from the bottom to the top, so that no stripe, step
// or square of another colour shows however tall the bar is.
QStringList topbarProblems(QWidget* window)
{
    QStringList problems;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        auto* bar = dynamic_cast<KdPreviewTopbar*>(widget);
        if (!bar || bar->window() != window || !bar->isVisibleTo(window) || bar->width() <= 0 || bar->height() <= 0)
            continue;
        const QRectF selector = bar->selectorFrame();
        if (selector.isEmpty())
            continue;
        const DrawnControl drawn = drawControl(bar, [&](QPainter& painter, const QRectF& at) {
            painter.translate(at.topLeft());
            bar->drawTopbar(painter);
        });
        const QString name = kdui::describe(bar);
        int holes = 0;
        for (int y = drawn.frame.top(); y <= drawn.frame.bottom(); ++y)
            for (int x = drawn.frame.left(); x <= drawn.frame.right(); ++x)
                holes += qAlpha(drawn.picture.pixel(x, y)) == 0 ? 1 : 0;
        if (holes > 0)
            problems << QStringLiteral("bar not painted whole: %1: %2 pixels of its frame show what lies behind it")
                            .arg(name)
                            .arg(holes);
        const qreal r = drawn.ratio;
        const auto column = [&](qreal point) { return drawn.frame.x() + int(std::floor(point * r)); };
        const qreal barLeft = KdUI::imageSize(KdUI::partImage(22)).width();
        const qreal barRight = bar->width() - KdUI::imageSize(KdUI::partImage(27)).width();
        const qreal selLeft = selector.x() + KdUI::imageSize(KdUI::partImage(34)).width();
        const qreal selRight = selector.right() - KdUI::imageSize(KdUI::partImage(36)).width();
        const QSizeF arrow = KdUI::imageSize(KdUI::partImage(31));
        const qreal arrowX = std::ceil(selector.x() + selector.width() * 0.5 - arrow.width() * 0.5);
        const struct {
            const char* run;
            int reference, from, to;
        } runs[] = {
            {"left of the selector", column(barLeft) - 1, column(barLeft), column(selector.x()) - 1},
            {"in the selector", column(selLeft) - 1, column(selLeft), column(selRight) - 1},
            {"right of the selector", column(barRight), column(selector.right()), column(barRight) - 1},
        };
        for (const auto& run : runs) {
            const QStringList columns =
                unlikeColumns(drawn, run.reference, run.from, run.to, {qMakePair(arrowX, arrowX + arrow.width())});
            if (!columns.isEmpty())
                problems << QStringLiteral("bar pieces do not meet %1: %2 at %3x: %4")
                                .arg(QString::fromLatin1(run.run), name)
                                .arg(r)
                                .arg(columns.join(QStringLiteral(", ")));
        }
    }
    return problems;
}

// Themed controls as the theme draws them: their end pieces fit the frame, the three slices
// meet cleanly at the window's pixel ratio, nothing is drawn outside the frame, and a title
// sits in the middle of the drawn body.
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
        KdButtonCell* cell = button->cell();
        // The scan button's title is drawn over its picture, which sits at the frame's left:
        // a frame wider than the picture puts the title beside the picture's middle.
        if (cell->controlKind() == int(kKdKindScanButton) && !parts.isEmpty() && button->width() != parts.width())
            problems << QStringLiteral("picture off centre: %1: the picture is %2 wide, the frame %3")
                            .arg(kdui::describe(button))
                            .arg(parts.width())
                            .arg(button->width());
        button->syncCell();
        const KdDrawFlags flags = cell->drawFlags(button->viewContext());
        const QMap<int, QImage> slices = KdUI::partsWithFlag(flags);
        if (slices.value(1).isNull() || (slices.value(0).isNull() && slices.value(2).isNull()))
            continue;
        const QRectF frame(0, 0, button->width(), button->height());
        QList<QPair<qreal, qreal>> skip;
        const QRectF icon = cell->imageRectForBounds(frame);
        if (!cell->iconImage().isNull())
            skip << qMakePair(icon.left(), icon.right());
        const QString title = cell->title;
        cell->title.clear();
        const DrawnControl drawn = drawControl(button, [&](QPainter& painter, const QRectF& at) {
            painter.setBrushOrigin(at.topLeft());
            KdUI::drawControlWithFrame(painter, at, flags);
        });
        cell->title = title;
        problems += sliceProblems(kdui::describe(button), drawn, KdUI::imageSize(slices.value(0)).width(),
                                  KdUI::imageSize(slices.value(2)).width(), skip);
        if (!title.isEmpty()) {
            const QRectF t = cell->titleRectForBounds(frame);
            const auto [top, bottom] = bodyBand(slices, frame.height());
            if (std::abs(t.center().y() - (top + bottom) * 0.5) > 1.0 || t.left() < 0 || t.right() > frame.width())
                problems << QStringLiteral("title off centre: %1: the title's middle is at %2, the body's at %3")
                                .arg(kdui::describe(button))
                                .arg(t.center().y())
                                .arg((top + bottom) * 0.5);
        }
    }
    // Pop-up buttons and fields: their bodies drawn by the theme from slices likewise.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() != window || !control->isVisibleTo(window) || !control->isEnabled())
            continue;
        std::function<void(QPainter&, const QRectF&)> draw;
        KdDrawFlags flags = kKdDrawFlipped;
        if (auto* popUp = dynamic_cast<KdPopUpButton*>(control)) {
            flags |= KdDrawFlags(popUp->cell().controlKind());
        } else if (auto* field = dynamic_cast<KD_FTextField*>(control); field && field->cell() && !field->isReadOnly()) {
            auto* cell = dynamic_cast<KdTextFieldCell*>(field->cell());
            if (!cell)
                continue;
            flags |= KdDrawFlags(cell->textControlKind());
        } else {
            continue;
        }
        const QMap<int, QImage> slices = KdUI::partsWithFlag(flags);
        if (slices.value(1).isNull() || (slices.value(0).isNull() && slices.value(2).isNull()))
            continue;
        const DrawnControl drawn = drawControl(control, [&](QPainter& painter, const QRectF& at) {
            painter.setBrushOrigin(at.topLeft());
            KdUI::drawControlWithFrame(painter, at, flags);
        });
        problems += sliceProblems(kdui::describe(control), drawn, KdUI::imageSize(slices.value(0)).width(),
                                  KdUI::imageSize(slices.value(2)).width(), {});
    }
    problems += topbarProblems(window);
    // The process window stands over the main window while a job runs: it always says what
    // is going on, never an empty box with a spinner.
    if (window->objectName() == QLatin1String("processWindow") && window->isVisible()) {
        bool words = false;
        for (QLabel* label : window->findChildren<QLabel*>())
            words = words || (label->isVisibleTo(window) && !label->text().trimmed().isEmpty());
        if (!words)
            problems << QStringLiteral("no words: the process window shows no text");
    }
    return problems;
}

}  // namespace

namespace {

// The theme chosen as a person chooses it: in the preferences window's theme pop-up.
void chooseTheme(int row)
{
    PelPrefsCntlr* prefs = PelPrefsCntlr::sharedPrefsCntlr();
    prefs->runModalPrefs();
    prefs->changeToolbarItem(QStringLiteral("ToolItem_Themes_ID"));
    Session::settle();
    if (auto* theme = qobject_cast<QComboBox*>(prefs->item(2, PrefsWindowTag::Theme))) {
        theme->setCurrentIndex(row);
        emit theme->activated(row);
    }
    prefs->closePrefsPanel();
    Session::settle();
}

}  // namespace

kdui::Walk walk(const QString& bundleDir, Theme theme)
{
    kdui::Walk walk{theme == Theme::Dark ? QStringLiteral("Pellora") : QStringLiteral("Pellora, light"),
                    [bundleDir, theme](const kdui::Visitor& visit) {
                        Session session(bundleDir);
                        kdui::Visitor named = visit;
                        if (theme == Theme::Light) {
                            // Every window is built in the dark theme the program starts with;
                            // the switch must reach all of them at once.
                            chooseTheme(kLightThemeRow);
                            named = [&visit](const kdui::View& view) {
                                kdui::View light = view;
                                light.name.replace(0, int(std::strlen("pellora-")), QStringLiteral("pellora-light-"));
                                visit(light);
                            };
                        }
                        visitMainWindow(session, named);
                        visitPanels(session, named);
                        visitAlertAndAbout(session, named);
                        if (theme == Theme::Light)
                            chooseTheme(kDarkThemeRow);
                    },
                    partsProblems};
    walk.checkLook = true;
    return walk;
}

}  // namespace pellora_walk


