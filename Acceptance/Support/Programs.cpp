/*
 * Runs the staged programs and prepares what they read. RunProgram takes a program to its end and
 * also carries the daemon's control commands; the daemon itself is forked so that it lives on
 * between calls, with m_pid above 0 while there is a child to reap. RunPelloraJob stores a job
 * through StorePelloraJob, starts Pellora on that slot and then ends the PerchApp processes of
 * this run. XDG_RUNTIME_DIR must be set beforehand: the daemon's socket path and the search for
 * this run's processes are both built from it.
 */
#include "Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "KdTestEnv.h"
#include "PelJobList.h"
#include "PelScanSettingMdl.h"

namespace acceptance {

RunResult RunProgram(const QString& program, const QStringList& args, int timeoutSeconds) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    RunResult result;
    if (!process.waitForStarted(30000)) {
        result.output = program + QStringLiteral(" did not start: ") + process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        // The second wait lets the killed process end, so that what it wrote until then can still
        // be read.
        process.kill();
        process.waitForFinished(10000);
        result.output = QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n[did not end in time]");
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // After a crash the exit code means nothing, so the result keeps its -1.
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    return result;
}

QString StagedProgram(const char* name) { return QStringLiteral(KD_STAGE_DIR "/bin/") + QLatin1String(name); }

const QString& SampleSheetFolder() {
    static const QString folder = QStringLiteral(KD_SAMPLE_SHEETS_DIR);
    return folder;
}

namespace {
// Prefers the .ppm when both exist; empty when the side has neither.
QString sideFile(const QString& name, const char* side) {
    const QDir dir(SampleSheetFolder());
    for (const char* ext : {".ppm", ".pgm"}) {
        const QString path = dir.filePath(name + QLatin1Char('-') + QLatin1String(side) + QLatin1String(ext));
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}
}  // namespace

QString SampleSheet(const QString& name, bool withBack, double slantDegrees) {
    QString sheet = sideFile(name, "front");
    const QString back = sideFile(name, "back");
    if (withBack && !back.isEmpty()) sheet += QLatin1Char(',') + back;
    if (slantDegrees != 0.0) sheet += QLatin1Char('@') + QString::number(slantDegrees);
    return sheet;
}

std::string SampleWords(const QString& name, const char* side) {
    QFile file(QDir(SampleSheetFolder()).filePath(name + QLatin1Char('-') + QLatin1String(side) + QStringLiteral(".txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

bool ScannerDaemon::start(const QStringList& sheets, QString* error) {
    // m_pid holds a single child, so an earlier daemon has to be ended and reaped before it is
    // overwritten.
    stop();
    // A socket file left behind must go first: the wait below takes the file's existence as the
    // sign that the daemon is up, and a stale one would end it at once.
    const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
    ::unlink(socket.c_str());
    m_log = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/virtual-scanner.log");
    const std::string program = StagedProgram("virtual-scanner").toStdString();
    std::vector<std::string> args{program, "serve"};
    for (const QString& s : sheets) args.push_back(s.toStdString());
    const std::string log = m_log.toStdString();
    // Forked by hand because RunProgram would wait for the end, and because the death signal and
    // the redirected output have to be set in the child before it becomes the daemon.
    m_pid = ::fork();
    if (m_pid == 0) {
        // The daemon dies with the test program, so a failed test never leaves one behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Opening with "w" empties the log, so the text quoted after a failed start comes from
        // this start alone.
        FILE* out = std::freopen(log.c_str(), "w", stdout);
        (void)out;
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null. If it fails, _exit leaves without running
        // the exit handlers and flushing the buffers copied from the test program.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    struct stat st {};
    // Waits for the socket, or for the daemon to give up; a minute is only a safety net.
    for (int i = 0; i < 1200 && ::stat(socket.c_str(), &st) != 0; ++i) {
        int status = 0;
        // WNOHANG only looks, but a child that has ended is reaped here. m_pid is cleared because
        // the system may give that number to another process, which stop() would then signal.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            QFile f(m_log);
            if (error) *error = QStringLiteral("the virtual scanner did not start: ") +
                                (f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The loop also ends when its 1200 rounds of 50 ms are used up, so the socket is looked for
    // once more; stop() then ends the daemon that never opened it.
    if (::stat(socket.c_str(), &st) != 0) {
        if (error) *error = QStringLiteral("the virtual scanner's socket did not appear");
        stop();
        return false;
    }
    return true;
}

bool ScannerDaemon::load(const QStringList& sheets, QString* error) {
    // Goes through the control command to the daemon already running; the child process itself is
    // not touched.
    const RunResult r = RunProgram(StagedProgram("virtual-scanner"), QStringList{QStringLiteral("ctl"), QStringLiteral("load")} + sheets, 60);
    if (r.exitCode != 0 && error) *error = r.output;
    return r.exitCode == 0;
}

void ScannerDaemon::stop() {
    // Makes repeated calls harmless, and keeps -1 away from kill, where it would mean every
    // process the user may signal.
    if (m_pid <= 0) return;
    RunProgram(StagedProgram("virtual-scanner"), {QStringLiteral("ctl"), QStringLiteral("unplug")}, 30);
    int status = 0;
    // After the request to unplug, the daemon has 200 * 50 ms, about 10 seconds, to end by itself
    // before it is killed. The blocking waitpid after that reaps it, so no zombie stays.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool StorePelloraJob(int slot, const std::function<void(PelJobListSettingMdl&)>& configure, QString* error,
                     int scannerKey) {
    // The staged application's own bundle: its identifier names the settings it reads.
    kd::Bundle* bundle = kd::Bundle::withPath(kd::Bundle::bundlePathForProgram(StagedProgram("Pellora")));
    if (!bundle || bundle->identifier().isEmpty()) {
        if (error) *error = QStringLiteral("no application bundle in the stage");
        return false;
    }
    PelJobListArray list = PelJobList::factoryJobList();
    std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
    job->setJList_Title(QStringLiteral("Acceptance"));
    // These settings come before configure, which can therefore override each of them.
    auto scan = job->jList_ScanSettingMdl();
    scan->setIsFullAutoMode(false);
    scan->setIsUseDriverSetting(false);
    scan->setScnStResType(PelScanSettingMdl::Res300);
    scan->setScnStPapSizeType(PelScanSettingMdl::PapAuto);
    scan->setIsRevisionSlope(true);
    configure(*job);
    list[size_t(slot)] = job;
    if (scannerKey >= 0) {
        // As the job panel binds a key: to this job alone.
        for (const auto& other : list)
            if (other && other->jList_ScanBtnStatus() == scannerKey) other->setJList_ScanBtnStatus(-1);
        // Set only after the loop, which also passes over this job, already in the list, and would
        // clear the key again.
        job->setJList_ScanBtnStatus(scannerKey);
    }
    auto& defaults = kd::UserDefaults::forIdentifier(bundle->identifier());
    defaults.setObject(QStringLiteral("FileVerKey"), bundle->objectForInfoDictionaryKey(QStringLiteral("KDCurrentFileVersion")));
    defaults.setObject(QStringLiteral("MainJobJLMdlKey"), PelJobList::jobListToData(list));
    // Pellora reads the settings from a process of its own, so they are written out before this
    // returns.
    defaults.synchronize();
    return true;
}

RunResult RunPelloraJob(const std::function<void(PelJobListSettingMdl&)>& configure, int timeoutSeconds) {
    constexpr int kSlot = 2;
    RunResult failed;
    // The result then still has exit code -1, with the reason as its output.
    if (!StorePelloraJob(kSlot, configure, &failed.output)) return failed;
    // The outer limit is 60 seconds above Pellora's own: with 120 it gets 180, so Pellora can
    // report its timeout itself before it is killed.
    RunResult r = RunProgram(StagedProgram("Pellora"), {QStringLiteral("--job"), QString::number(kSlot), QStringLiteral("--timeout"),
                                                 QString::number(timeoutSeconds)},
                      timeoutSeconds + 60);
    EndStagedProgramsOfThisRun("PerchApp");
    return r;
}

std::vector<pid_t> StagedProgramsOfThisRun(const char* name) {
    const QString program = QFileInfo(StagedProgram(name)).canonicalFilePath();
    const QByteArray marker = QByteArray("XDG_RUNTIME_DIR=") + QByteArray(std::getenv("XDG_RUNTIME_DIR"));
    std::vector<pid_t> ours;
    // A process whose exe link cannot be resolved gives an empty path too, and would match a
    // program that is not there.
    if (program.isEmpty()) return ours;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric || pid == ::getpid()) continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        // The entries are separated by null bytes and compared whole, so a runtime folder
        // /tmp/run1 does not match /tmp/run12.
        if (environ.readAll().split('\0').contains(marker)) ours.push_back(pid);
    }
    return ours;
}

void EndStagedProgramsOfThisRun(const char* name) {
    const std::vector<pid_t> ours = StagedProgramsOfThisRun(name);
    // All are asked first, so they shut down side by side; only then is each waited for.
    for (pid_t pid : ours) ::kill(pid, SIGTERM);
    for (pid_t pid : ours) {
        // Signal 0 sends nothing and only tells whether the process still exists. Each gets up to
        // 100 * 50 ms, 5 seconds, before SIGKILL.
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    }
}

std::vector<std::string> FilesIn(const QString& folder) {
    std::vector<std::string> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files.push_back(dir.filePath(name).toStdString());
    return files;
}

}  // namespace acceptance
