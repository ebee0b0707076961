// The real programs of a run, each in the test program's private home and runtime folder:
// the sample-sheet generator, the virtual scanner daemon, twain-scan and Pellora --job.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class PelJobListSettingMdl;

namespace acceptance {

struct RunResult {
    int exitCode = -1;  // -1 when it crashed or did not end in time
    QString output;     // standard output and error together
};

// Runs a program to its end (at most `timeoutSeconds`), in the test's environment.
RunResult RunProgram(const QString& program, const QStringList& args, int timeoutSeconds);

// A staged program: stage/bin/NAME.
QString StagedProgram(const char* name);

// The sample sheets, rendered at build time.
const QString& SampleSheetFolder();
// The virtual scanner's sheet for a sample: "FRONT" or "FRONT,BACK" (with its printed
// back, when it has one and `withBack`), then "@DEGREES" when slanted.
QString SampleSheet(const QString& name, bool withBack = true, double slantDegrees = 0.0);
// The words printed on one side of a sample ("front" or "back").
std::string SampleWords(const QString& name, const char* side);

// The virtual scanner daemon in this test program's runtime folder.
class ScannerDaemon {
public:
    ScannerDaemon() = default;
    ~ScannerDaemon() { stop(); }
    ScannerDaemon(const ScannerDaemon&) = delete;
    ScannerDaemon& operator=(const ScannerDaemon&) = delete;

    // Plugs the scanner in with `sheets` in its feeder; false (and why in *error) when the
    // daemon does not start or refuses the sheets.
    bool start(const QStringList& sheets, QString* error);
    // Puts sheets in the feeder.
    bool load(const QStringList& sheets, QString* error);
    void stop();

private:
    pid_t m_pid = -1;
    QString m_log;
};

// Stores a job in job-list slot `slot` of the staged application's settings (the factory
// jobs in the other slots): a simple-mode job titled "Acceptance" set up by `configure`;
// `scannerKey` (when not -1) binds the scanner's key of that status to this job alone.
bool StorePelloraJob(int slot, const std::function<void(PelJobListSettingMdl&)>& configure, QString* error,
                     int scannerKey = -1);

// Runs Pellora --job on the virtual scanner with a job-list slot set up by `configure`
// (a simple-mode job writing into `outputFolder`), in the private home; ends the agent the
// application started in this runtime folder once the program has ended.
RunResult RunPelloraJob(const std::function<void(PelJobListSettingMdl&)>& configure, int timeoutSeconds);

// The processes of a staged program that run in this test program's runtime folder (found
// by their environment).
std::vector<pid_t> StagedProgramsOfThisRun(const char* name);

// Ends the processes of a staged program that run in this test program's runtime folder
// (found by their environment), and only those.
void EndStagedProgramsOfThisRun(const char* name);

// Files of a folder, sorted by name, as full paths.
std::vector<std::string> FilesIn(const QString& folder);

}  // namespace acceptance
