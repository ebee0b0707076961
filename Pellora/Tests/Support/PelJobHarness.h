// What the tests of the real headless job share: an application bundle naming the scanner's
// data source, a stored job list, the virtual scanner daemon in the test's own runtime
// folder, and running `Pellora --job` while the test watches (and may act on) the scanner
// and the output folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "KdTestEnv.h"
#include "KdTestProcess.h"
#include "PelJobList.h"
#include "PelScanSettingMdl.h"
#include "VirtualScannerClient.h"

namespace peljob {

inline const QString kIdentifier = QStringLiteral("com.example.PelloraE2E");
constexpr uint32_t kVersion = 3;

inline QString home()
{
    return QString::fromStdString(kdtest::privateHome());
}

// The application bundle: the scanner's data-source identity, the settings version and the
// application's texts, so that what it says is what a user reads.
inline QString writeBundle()
{
    const QString path = home() + QStringLiteral("/bundle/Pellora");
    QDir().mkpath(path + QStringLiteral("/Resources/en.lproj"));
    const QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), kIdentifier},
        {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
        {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
        {QStringLiteral("KDCurrentFileVersion"), int(kVersion)},
        {QStringLiteral("KDDSManufacturer"), QStringLiteral("Copyright Kesto Electronics 2013")},
        {QStringLiteral("KDDSProductFamily"), QStringLiteral("Kesto T-20 Driver")},
        {QStringLiteral("KDDSProductName"), QStringLiteral("Kesto T-20 TWAIN")},
    };
    kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"), info);
    const QString strings = path + QStringLiteral("/Resources/en.lproj/Localizable.strings");
    QFile::remove(strings);
    QFile::copy(QStringLiteral(KD_SOURCE_DIR "/Pellora/Resources/en.lproj/Localizable.strings"), strings);
    return path;
}

// Stores a job list whose slot holds a grey one-sided A4 job at 300 dpi, changed by
// `configure`, as the application keeps it.
inline void storeJobList(int slot, const std::function<void(PelJobListSettingMdl&)>& configure)
{
    PelJobListArray list = PelJobList::factoryJobList();
    for (int i = 2; i < PelJobListSettingMdl::kSlotCount; ++i) {
        if (!list[size_t(i)] || list[size_t(i)]->isBlankJob())
            list[size_t(i)] = PelJobListSettingMdl::initWithBlankJobMdlIndex(i);
    }
    std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
    job->setJList_Title(QStringLiteral("End to end"));
    auto scan = job->jList_ScanSettingMdl();
    scan->setIsFullAutoMode(false);
    scan->setIsUseDriverSetting(false);
    scan->setScnStColType(PelScanSettingMdl::ColGray);
    scan->setScnStResType(PelScanSettingMdl::Res300);
    scan->setScnStReaderSideType(PelScanSettingMdl::SideOne);
    scan->setScnStPapSizeType(PelScanSettingMdl::PapA4);
    configure(*job);
    list[size_t(slot)] = job;
    // One job holds the scanner's key at most.
    if (job->jList_ScanBtnStatus() == 1) {
        for (auto& other : list) {
            if (other && other != job)
                other->setJList_ScanBtnStatus(-1);
        }
    }
    auto& defaults = kd::UserDefaults::forIdentifier(kIdentifier);
    defaults.setObject(QStringLiteral("FileVerKey"), kVersion);
    defaults.setObject(QStringLiteral("MainJobJLMdlKey"), PelJobList::jobListToData(list));
    defaults.synchronize();
}

// Makes `job` a quick one to scan and to check: both sides at 150 dpi into one file of
// `format` (0 PDF, 1 TIFF) without a text layer, saved in `folder`.
inline void configureQuickDuplexJob(PelJobListSettingMdl& job, int format, const QString& folder)
{
    job.setJList_FunctionType(0);
    auto scan = job.jList_ScanSettingMdl();
    scan->setScnStResType(PelScanSettingMdl::Res150);
    scan->setScnStReaderSideType(PelScanSettingMdl::SideBoth);
    scan->setIsRecCharDir(false);
    auto func = job.jList_FuncSettingMdl();
    func->setFileFormatType(format, 0);
    func->setFF_MultiType_PDF(0, 0);
    func->setFF_MultiType_TIFF(0, 0);
    func->setIsAddOCR(false, 0);
    func->setSaveType(3, 0);
    func->setFileSavePath(folder, 0);
}

// The virtual scanner daemon of this test program (its runtime folder is the program's own).
class ScannerDaemon {
public:
    ~ScannerDaemon() { stop(); }

    static std::string socketPath()
    {
        return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
    }
    // Plugs the scanner in with `sheets` in its feeder; false when it did not come up.
    bool start(const std::vector<std::string>& sheets)
    {
        stop();
        ::unlink(socketPath().c_str());
        std::vector<std::string> args{KD_VIRTUAL_SCANNER_PATH, "serve"};
        args.insert(args.end(), sheets.begin(), sheets.end());
        mPid = kdtest::spawn(args);
        // Started means answering: on a loaded machine the socket can exist well before the
        // daemon takes its first request.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string answer;
        while (!VirtualScanner::SendControl({"status"}, &answer)) {
            if (std::chrono::steady_clock::now() > giveUp || hasEnded())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return true;
    }
    void stop()
    {
        if (mPid > 0)
            kdtest::reap(mPid, SIGTERM);
        mPid = -1;
    }
    // The daemon has ended by itself (an unplug).
    bool hasEnded()
    {
        if (mPid <= 0)
            return true;
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return true;
        }
        return false;
    }

private:
    pid_t mPid = -1;
};

// One run of the program.
struct JobRun {
    int exitCode = -1;  // -1: crashed, killed, or did not end in time
    bool normalExit = false;
    bool endedInTime = false;
    double seconds = 0;
    QString log;
};

// Runs the program with `args` (plus the bundle and a time-out), calling `watch` about every
// 5 ms while it runs; `watch` answers false to have it killed with SIGKILL.
inline JobRun runPellora(const QString& bundle, const QStringList& args, int timeoutSeconds,
                         const std::function<bool(qint64 pid)>& watch = {})
{
    JobRun run;
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all = args;
    all << QStringLiteral("--bundle") << bundle << QStringLiteral("--timeout") << QString::number(timeoutSeconds);
    const auto started = std::chrono::steady_clock::now();
    program.start(QStringLiteral(KD_PELLORA_PATH), all);
    if (!program.waitForStarted(30000))
        return run;
    // The program's own time-out and its last resort are well inside this limit.
    const auto limit = started + std::chrono::seconds(timeoutSeconds + 60);
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < limit) {
        finished = program.waitForFinished(5);
        if (!finished && watch && !watch(program.processId())) {
            ::kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(10000);
            finished = true;
        }
    }
    run.endedInTime = finished;
    if (!finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.log = QString::fromLocal8Bit(program.readAll());
    run.normalExit = finished && program.exitStatus() == QProcess::NormalExit;
    run.exitCode = run.normalExit ? program.exitCode() : -1;
    return run;
}

// A file of the output folder is being built (its hidden temporary name).
inline bool isPartFile(const QString& name)
{
    return name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".part"));
}

inline QStringList partFiles(const QString& folder)
{
    QStringList parts;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (isPartFile(name))
            parts << name;
    }
    return parts;
}

// Output files under their final names.
inline QStringList finalFiles(const QString& folder)
{
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name)) {
        if (!isPartFile(name))
            files << name;
    }
    return files;
}

}  // namespace peljob
