// twain-scan, the command-line host, against the data source and the virtual scanner: a
// fault of the scanner reaches it at once through TWAIN and is named in one line; colour
// and grey TIFF pages can be compressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "Foundation/MainThread.h"
#include "ScanFlowHost.h"

using namespace scanflow;

namespace {

struct ToolRun {
    int status = -1;  // -1: did not end
    QString out, err;
};

// Runs twain-scan; its --timeout is far beyond the wait here, so a fault that does not
// reach it shows as a run that did not end.
ToolRun TwainScan(const QStringList& args) {
    QProcess program;
    program.start(QStringLiteral(KD_TWAIN_SCAN_PATH), QStringList{QStringLiteral("--timeout"), QStringLiteral("600")} + args);
    ToolRun run;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(5000);
    } else if (program.exitStatus() == QProcess::NormalExit) {
        run.status = program.exitCode();
    }
    run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

uint16_t TiffCompressionOf(const QString& path) {
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (tif == nullptr) return 0;
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tif);
    return compression;
}

}  // namespace

class TwainScanTool : public ScanFlow {
protected:
    void SetUp() override {
        ScanFlow::SetUp();
        // The source keeps its settings from one session to the next: the ones other tests
        // turn on are turned off in a session of this host, before the tool opens it.
        OpenSource();
        ConfigureSinglePage(TWPT_GRAY, 150);
        Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source);
        open = false;
        // The tool opens the scanner itself; this host stays out of its way.
        Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
        output = QString::fromStdString(TempFolder()) + QStringLiteral("/twain-scan-out");
        QDir(output).removeRecursively();
        QDir().mkpath(output);
    }
    void TearDown() override {
        StartHost("Kesto Electronics", "Test Host");
        ScanFlow::TearDown();
    }
    QString output;
};

TEST_F(TwainScanTool, AnEmptyFeederAnswersNoPaperAtOnce) {
    const ToolRun run = TwainScan({QStringLiteral("--output"), output});
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    const QStringList lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("no paper"))) << run.err.toStdString();
    EXPECT_TRUE(QDir(output).entryList(QDir::Files).isEmpty());
}

// Every fault the scanner can raise during a batch, or already shows at the open, ends the
// run at once with one line that names it and the exit status of a scanner fault.
TEST_F(TwainScanTool, EveryDeviceFaultIsNamedInOneLine) {
    const struct {
        std::vector<std::string> fault;
        const char* name;
    } cases[] = {
        {{"jam"}, "paper jam"},
        {{"cover", "SCAN"}, "cover open"},
        {{"doublefeed"}, "double feed"},
        {{"nopaper", "SCAN"}, "no paper"},
        {{"unplug", "READ_IMAGE"}, "scanner unplugged"},
        {{"stall", "READ_IMAGE"}, "communication with the scanner failed"},
        {{"emptypiece"}, "communication with the scanner failed"},
        {{"timeout", "READ_IMAGE"}, "scanner did not answer"},
        // Faults the scanner already shows when the tool opens the source.
        {{"cover"}, "cover open"},
        {{"stall"}, "communication with the scanner failed"},
        {{"timeout"}, "scanner did not answer"},
        {{"unplug"}, "scanner unplugged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replug();
        Ctl({"load", "gen:text:1", "gen:text:2"});
        std::vector<std::string> words{"fault"};
        words.insert(words.end(), c.fault.begin(), c.fault.end());
        Ctl(words);
        const ToolRun run = TwainScan({QStringLiteral("--output"), output, QStringLiteral("--gray"),
                                   QStringLiteral("--resolution"), QStringLiteral("100")});
        EXPECT_EQ(run.status, 3) << run.err.toStdString();
        const QStringList lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        EXPECT_TRUE(lines.first().contains(QLatin1String(c.name))) << run.err.toStdString();
    }
}

TEST_F(TwainScanTool, TiffPagesAreCompressedAsAskedAndTheVersionIsTold) {
    const ToolRun version = TwainScan({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("twain-scan "))) << version.out.toStdString();
    const struct {
        const char* type;
        const char* compression;
        uint16_t tag;
    } cases[] = {
        {"--color", "jpeg", COMPRESSION_JPEG},
        {"--gray", "lzw", COMPRESSION_LZW},
        {"--gray", "deflate", COMPRESSION_ADOBE_DEFLATE},
        {"--bw", "jpeg", COMPRESSION_CCITTFAX4},
    };
    int sheet = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.compression);
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        Ctl({"load", "gen:text:" + std::to_string(sheet++)});
        const ToolRun run = TwainScan({QStringLiteral("--output"), output, QLatin1String(c.type), QStringLiteral("--resolution"),
                                   QStringLiteral("150"), QStringLiteral("--compression"), QLatin1String(c.compression)});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString page = output + QStringLiteral("/page-001.tif");
        EXPECT_EQ(TiffCompressionOf(page), c.tag);
        // The page still reads as white paper.
        TIFF* tif = TIFFOpen(page.toLocal8Bit().constData(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> rgba(size_t(w) * h);
        ASSERT_TRUE(TIFFReadRGBAImage(tif, w, h, rgba.data(), 0));
        TIFFClose(tif);
        double sum = 0;
        for (uint32_t p : rgba) sum += TIFFGetG(p);
        EXPECT_GT(sum / (255.0 * double(rgba.size())), 0.8);
    }
    const ToolRun refused = TwainScan({QStringLiteral("--format"), QStringLiteral("bmp"), QStringLiteral("--compression"),
                                   QStringLiteral("lzw")});
    EXPECT_EQ(refused.status, 2);
}

// A host without interface (no dialog, no progress indicators, no alerts of its own) whose
// source scans ahead before the first page (blank-page skipping) hears a jam there at once:
// the enabling fails with the jam's condition code, the source stays open, no alert waits.
TEST_F(ScanFlow, AHostWithoutInterfaceHearsAFaultBeforeTheFirstPage) {
    Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    StartHost("Some Maker", "Plain Host");
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, TWTY_INT32, 1), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
    Ctl({"load", "gen:text:1", "gen:text:2"});
    Ctl({"fault", "jam"});
    EXPECT_EQ(Enable(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_PAPERJAM);
    EXPECT_EQ(std::count(sHeard.begin(), sHeard.end(), TW_INT16(MSG_XFERREADY)), 0);
    EXPECT_TRUE(sAlerts.empty());
    // Still open and usable: the setting can be made again.
    EXPECT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, TWTY_INT32, 0), TWRC_SUCCESS);
}

// The same host with continuous (jam-less) feeding: a feed fault would ask the user to
// retry, continue or stop, and nobody could answer. It is answered at once as Stop and the
// host hears the fault, before the first page (the enabling fails) or after a page (the end
// of that transfer fails); no alert waits, and the source stays usable.
TEST_F(ScanFlow, AHostWithoutInterfaceHearsAContinuousFeedingFaultAtOnce) {
    // Should the source wait for an answer after all, the test program ends with the failure
    // instead of waiting with it.
    std::mutex lock;
    std::condition_variable ended;
    bool over = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!ended.wait_for(guard, std::chrono::seconds(120), [&] { return over; })) {
            std::fprintf(stderr, "the source waited for an answer nobody can give\n");
            std::_Exit(1);
        }
    });
    Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    StartHost("Some Maker", "Plain Host");
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, TWTY_INT32, 1), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
    const struct {
        const char* name;
        std::vector<std::string> fault;
        bool afterAPage;
        TW_UINT16 condition;
    } cases[] = {
        {"jam before the first page", {"fault", "jam"}, false, TWCC_PAPERJAM},
        {"jam after a page", {"fault", "jam"}, true, TWCC_PAPERJAM},
        {"double feed after a page", {"fault", "doublefeed"}, true, TWCC_PAPERDOUBLEFEED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ctl({"fault", "clear"});
        Ctl({"load", "gen:text:21", "gen:text:22", "gen:text:23"});
        if (!c.afterAPage) {
            Ctl(c.fault);
            EXPECT_EQ(Enable(), TWRC_FAILURE);
            EXPECT_EQ(Status(), c.condition);
        } else {
            ASSERT_EQ(Enable(), TWRC_SUCCESS);
            Ctl(c.fault);
            // Pages already read go on arriving until the batch meets the fault.
            int pages = 0;
            TW_UINT16 last = TWRC_SUCCESS;
            Page page;
            for (int i = 0; i < 10 && last == TWRC_SUCCESS; ++i) {
                page = Page();
                last = TransferByMemory(page, 512);
                if (last != TWRC_XFERDONE) break;
                ++pages;
                last = EndTransfer(page);
                if (last == TWRC_SUCCESS && page.pendingAfter == 0) break;
            }
            EXPECT_GE(pages, 1);
            EXPECT_EQ(last, TWRC_FAILURE) << "the batch ended without the fault";
            EXPECT_EQ(Status(), c.condition);
            Disable();
        }
        EXPECT_TRUE(sAlerts.empty());
    }
    // Still open and usable: the setting can be made again.
    EXPECT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, TWTY_INT32, 0), TWRC_SUCCESS);
    {
        std::lock_guard<std::mutex> guard(lock);
        over = true;
    }
    ended.notify_all();
    watchdog.join();
}

namespace {

// A process id that no process has any more: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

QString HostTag() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return QString::fromLocal8Bit(host).replace(QLatin1Char('.'), QLatin1Char('_'));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Nothing the tool or the data source writes goes through a link planted in the output
// folder, at a page's name or at the names scratch files once had: every file is made new
// and renamed into place. Part files that killed runs of this user left behind are cleared;
// a running process's, another host's and anything not named as a part file stay.
TEST_F(TwainScanTool, NoFileIsWrittenThroughAPlantedLinkAndDeadRunsPartFilesGo) {
    const QString victims = QString::fromStdString(TempFolder()) + QStringLiteral("/victims");
    QDir(victims).removeRecursively();
    QDir().mkpath(victims);
    const QByteArray kept("not to be touched\n");
    const struct {
        const char* name;
        QStringList args;
        QString page;
        QStringList planted;  // names in the output folder that lead to a victim
    } cases[] = {
        {"file transfer, compressed TIFF",
         {QStringLiteral("--gray"), QStringLiteral("--compression"), QStringLiteral("lzw")},
         QStringLiteral("page-001.tif"),
         {QStringLiteral("page-001.tif.tiff-part"), QStringLiteral("page-001.tif.compress-part")}},
        {"memory transfer",
         {QStringLiteral("--gray"), QStringLiteral("--transfer"), QStringLiteral("memory")},
         QStringLiteral("page-001.pgm"),
         {QStringLiteral("page-001.pgm.part"), QStringLiteral("page-001.pgm")}},
        {"native transfer",
         {QStringLiteral("--gray"), QStringLiteral("--transfer"), QStringLiteral("native")},
         QStringLiteral("page-001.bmp"),
         {QStringLiteral("page-001.bmp")}},
    };
    int sheet = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        QStringList victimPaths;
        for (const QString& name : c.planted) {
            const QString victim = victims + QLatin1Char('/') + name;
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(kept);
            file.close();
            ASSERT_TRUE(QFile::link(victim, output + QLatin1Char('/') + name));
            victimPaths << victim;
        }
        const pid_t ended = EndedProcess();
        const QString deadRuns = QStringLiteral(".page-009.tif.%1-%2.0.part").arg(ended).arg(HostTag());
        const QStringList stay{
            QStringLiteral(".page-009.tif.%1-%2.0.part").arg(::getpid()).arg(HostTag()),  // a running process
            QStringLiteral(".page-009.tif.%1-elsewhere.0.part").arg(ended),               // another host
            QStringLiteral(".notes.part"),                                                 // not a part file's name
        };
        const QStringList planted = QStringList(stay) << deadRuns;
        for (const QString& name : planted) {
            QFile file(output + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("part");
        }

        Ctl({"load", "gen:text:" + std::to_string(sheet++)});
        const ToolRun run = TwainScan(QStringList{QStringLiteral("--output"), output, QStringLiteral("--resolution"),
                                                  QStringLiteral("150")} + c.args);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        for (const QString& victim : victimPaths) EXPECT_EQ(ReadAll(victim), kept) << victim.toStdString();
        const QFileInfo page(output + QLatin1Char('/') + c.page);
        EXPECT_FALSE(page.isSymLink());
        EXPECT_GT(page.size(), 1000);
        EXPECT_FALSE(QFileInfo::exists(output + QLatin1Char('/') + deadRuns)) << "a dead run's part file stays";
        for (const QString& name : stay) EXPECT_TRUE(QFileInfo::exists(output + QLatin1Char('/') + name)) << name.toStdString();
    }
}

// The data source's own file transfer: the page is built in a part file made new beside
// its place and renamed into place, so a link at the page's name is replaced, never
// written through, and links planted at the part files' names are passed by. The part file
// a killed run left in the folder goes at the first transfer there.
TEST_F(ScanFlow, AFileTransferIsNeverWrittenThroughALinkAndAKilledRunsPartFileGoes) {
    const QString folder = QString::fromStdString(TempFolder()) + QStringLiteral("/file-transfer");
    const QString victims = QString::fromStdString(TempFolder()) + QStringLiteral("/file-transfer-victims");
    for (const QString& dir : {folder, victims}) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
    // A run that was killed (by its id, while it ran) and the part file it would have left.
    const pid_t killed = spawn({"/bin/sleep", "600"});
    ASSERT_GT(killed, 0);
    reap(killed, SIGKILL);
    const QString killedRunsPart = folder + QStringLiteral("/.page-000.tif.%1-%2.0.part").arg(killed).arg(HostTag());
    {
        QFile file(killedRunsPart);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a page");
    }

    Ctl({"load", "gen:text:31", "gen:text:32", "gen:text:33"});
    OpenSource();
    ConfigureGreyBatch(false);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    const QByteArray kept("not to be touched\n");
    for (const FileFormat& f : kFileFormats) {
        SCOPED_TRACE(f.name);
        const QString page = folder + QLatin1Char('/') + QString::fromLatin1(f.name);
        // A link at the page's name, and at the first names this process's part files take.
        QStringList links{page};
        for (int n = 0; n < 8; ++n)
            links << folder + QStringLiteral("/.%1.%2-%3.%4.part").arg(QString::fromLatin1(f.name)).arg(::getpid()).arg(HostTag()).arg(n);
        QStringList victimPaths;
        for (const QString& link : links) {
            const QString victim = victims + QLatin1Char('/') + QFileInfo(link).fileName();
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(kept);
            file.close();
            ASSERT_TRUE(QFile::link(victim, link));
            victimPaths << victim;
        }
        TW_IMAGEINFO info{};
        ASSERT_EQ(TransferToFile(f.format, page.toStdString(), &info), TWRC_XFERDONE) << Status();
        for (const QString& victim : victimPaths) EXPECT_EQ(ReadAll(victim), kept) << victim.toStdString();
        const QFileInfo written(page);
        EXPECT_FALSE(written.isSymLink());
        EXPECT_GT(written.size(), 1000);
        EXPECT_FALSE(QFileInfo::exists(killedRunsPart)) << "the killed run's part file stays";
        // Only the planted links are left of part-file names: none of this transfer's stays.
        for (const QString& name :
             QDir(folder).entryList(QStringList{QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + name).isSymLink()) << name.toStdString();
        Page done;
        ASSERT_EQ(EndTransfer(done), TWRC_SUCCESS);
        for (const QString& link : links) QFile::remove(link);
    }
}

namespace {

std::vector<std::string> sWarnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) sWarnings.push_back(message.toStdString());
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

const char* const kRollerReminder = "It is time to replace the feed roller.";
const char* const kPadReminder = "It is time to replace the separation pad.";

}  // namespace

// A scanner whose roller and pad are due for exchange, and a host that shows no interface
// and has no window: each reminder reaches the host as a message on its log, no dialog or
// other window is made for it, and the enabling goes on to the scan. A stored exchange
// count the source cannot take is named on the log and its default counts instead.
TEST_F(ScanFlow, AWindowlessHostHearsTheExchangeReminderAsAMessageWithoutADialog) {
    const struct {
        const char* name;
        QVariant rollerLimit;  // stored, or none
        const char* named;     // the log line about it, or none
        size_t rollerReminders;
    } cases[] = {
        {"default limits", QVariant(), nullptr, 1},
        {"a limit above the count", QVariant(200000), nullptr, 0},
        {"a limit as text", QVariant(QStringLiteral("120000")), nullptr, 1},
        {"a limit that is no number", QVariant(QStringLiteral("often")),
         "Data source settings: ExchangeRollerCount = \"often\" is not a count it takes; using its default 100000", 1},
        {"a negative limit", QVariant(-5),
         "Data source settings: ExchangeRollerCount = -5 is not a count it takes; using its default 100000", 1},
    };
    Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    StartHost("Some Maker", "Plain Host");
    Ctl({"count", "150000"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap preferences = ReadPreferences();
        if (c.rollerLimit.isValid()) preferences.insert(QStringLiteral("ExchangeRollerCount"), c.rollerLimit);
        else preferences.remove(QStringLiteral("ExchangeRollerCount"));
        WritePreferences(preferences);
        Ctl({"load", "gen:text:41"});
        OpenSource();
        ConfigureSinglePage(TWPT_GRAY, 150);
        ASSERT_EQ(SetOneValue(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
        const QWidgetList before = QApplication::topLevelWidgets();
        sWarnings.clear();
        qInstallMessageHandler(CollectWarnings);
        const TW_UINT16 enabled = Enable();
        qInstallMessageHandler(nullptr);
        ASSERT_EQ(enabled, TWRC_SUCCESS) << Status();
        EXPECT_EQ(CountContaining(sWarnings, kRollerReminder), c.rollerReminders);
        EXPECT_EQ(CountContaining(sWarnings, kPadReminder), 1u);
        if (c.named) {
            EXPECT_EQ(CountContaining(sWarnings, c.named), 1u);
        }
        EXPECT_EQ(CountContaining(sWarnings, "is not a count it takes"), c.named ? 1u : 0u);
        EXPECT_TRUE(sAlerts.empty());
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_TRUE(before.contains(window)) << "a window was made: " << window->objectName().toStdString();
        Page page;
        EXPECT_EQ(TransferByMemory(page, 512), TWRC_XFERDONE) << Status();
        EXPECT_EQ(EndTransfer(page), TWRC_SUCCESS);
        Disable();
        ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
        open = false;
    }
}

// The same through twain-scan: its run ends with the page and says both reminders.
TEST_F(TwainScanTool, TheExchangeReminderIsSaidAndTheRunEnds) {
    Ctl({"count", "150000"});
    Ctl({"load", "gen:text:42"});
    const ToolRun run = TwainScan(QStringList{QStringLiteral("--output"), output, QStringLiteral("--resolution"),
                                              QStringLiteral("150"), QStringLiteral("--gray")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QString::fromLatin1(kRollerReminder)), 1) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QString::fromLatin1(kPadReminder)), 1) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(output + QStringLiteral("/page-001.tif")).size() > 1000) << run.out.toStdString();
}
