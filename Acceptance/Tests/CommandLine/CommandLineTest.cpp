// The programs a user runs, as a shell runs them: --help and --version answer with status 0
// without needing a display, an option no program knows is refused in one line on the
// standard error (status 2, 64 for Pellora, whose 2 means a timed-out job), and where a
// program cannot run it says why in one line that names what to check.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "Programs.h"

using namespace acceptance;

namespace {

// What one launch left behind, with the two streams apart so that a test can demand that one of
// them stays empty. A status of -1 means that the program did not start or did not end in time.
struct Outcome {
    int status = -1;
    QString out, err;
};

// The program in the test's private session, without a display or a Qt platform unless
// `extra` names one.
Outcome Launch(const char* program, const QStringList& args, const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out before `extra` is put in, so a case can name a display of its own while the
    // desktop the tests run on never leaks in.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    // Splits at the first equals sign only: "DISPLAY=:7391" becomes DISPLAY and ":7391", and any
    // later equals sign stays in the value.
    for (const QString& pair : extra) env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(StagedProgram(program), args);
    Outcome o;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    // Adding 128, as a shell does for a signal, keeps a crash apart from the statuses 0, 1, 2 and
    // 64 the tests expect.
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// "a\n" passes; an empty text, "a" without its line end and "a\nb\n" do not.
bool OneLine(const QString& text) { return text.endsWith(QLatin1Char('\n')) && text.count(QLatin1Char('\n')) == 1; }

// The name serves both as the file to start and as the word its usage, version and error lines
// must begin with.
struct Program {
    const char* name;
    int refusedStatus;
};
// A program listed here is held to all the rules of the first test.
const Program kPrograms[] = {
    {"Pellora", 64}, {"PerchApp", 2}, {"twain-scan", 2}, {"virtual-scanner", 2}, {"sample-sheets", 2},
};

}  // namespace

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndRefusesAnUnknownOption) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const QString name = QLatin1String(p.name);

        // Asked-for help belongs on standard output with standard error empty; the refusal below
        // demands the reverse.
        const Outcome help = Launch(p.name, {QStringLiteral("--help")});
        EXPECT_EQ(help.status, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: ") + name)) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << "the summary names --version";
        EXPECT_EQ(help.err, QString());

        const Outcome version = Launch(p.name, {QStringLiteral("--version")});
        EXPECT_EQ(version.status, 0) << version.err.toStdString();
        // Compared whole, so even an extra line or a missing line end fails.
        EXPECT_EQ(version.out, name + QStringLiteral(" " KD_VERSION "\n"));
        EXPECT_EQ(version.err, QString());

        const Outcome refused = Launch(p.name, {QStringLiteral("--frobnicate")});
        EXPECT_EQ(refused.status, p.refusedStatus) << refused.err.toStdString();
        EXPECT_TRUE(OneLine(refused.err)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.startsWith(name + QStringLiteral(": "))) << refused.err.toStdString();
        // The message has to repeat the option, so that the user sees which one was not
        // understood.
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--frobnicate"))) << refused.err.toStdString();
        EXPECT_EQ(refused.out, QString());
    }
}

// Covers values that are out of range, missing or not a number, an option that does not go with
// another, and a command or folder left out. The status is that of an unknown option.
TEST(CommandLine, ValuesOutOfRangeAreRefusedInOneLine) {
    const struct {
        const char* program;
        QStringList args;
        int status;
        // A piece of the error line that shows it is about the right argument.
        const char* named;
    } cases[] = {
        {"Pellora", {QStringLiteral("--job"), QStringLiteral("1")}, 64, "--job"},
        {"Pellora", {QStringLiteral("--job"), QStringLiteral("2"), QStringLiteral("--key"), QStringLiteral("1")}, 64, "--key"},
        {"Pellora", {QStringLiteral("--timeout")}, 64, "--timeout"},
        {"twain-scan", {QStringLiteral("--resolution"), QStringLiteral("0")}, 2, "--resolution"},
        {"virtual-scanner", {QStringLiteral("serve"), QStringLiteral("--rate"), QStringLiteral("fast")}, 2, "--rate"},
        {"virtual-scanner", {}, 2, "command"},
        {"sample-sheets", {}, 2, "output folder"},
    };
    for (const auto& c : cases) {
        // Names the command in a failure message, as the checks are the same lines for every case.
        SCOPED_TRACE(std::string(c.program) + " " + c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome o = Launch(c.program, c.args);
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE(OneLine(o.err)) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String(c.named))) << o.err.toStdString();
    }
}

// Here the arguments are fine and the surroundings are not, so each case expects status 1 rather
// than the 2 or 64 of a refused command line.
TEST(CommandLine, WhereAProgramCannotRunItSaysWhatToCheckInOneLine) {
    const struct {
        const char* program;
        QStringList args;
        // Handed to Launch as `extra`; left empty, the program sees no display variable at all.
        QStringList env;
        int status;
        // Every one of these must occur in the line, in any order: the program's name and the
        // things to check.
        std::vector<const char*> named;
    } cases[] = {
        // Nothing names a display.
        {"PerchApp", {}, {}, 1, {"PerchApp: ", "display", "DISPLAY"}},
        {"Pellora", {}, {}, 1, {"Pellora: ", "display", "--job"}},
        // A display named that no server answers.
        {"PerchApp", {}, {QStringLiteral("DISPLAY=:7391")}, 1, {"PerchApp: ", "cannot open the display ':7391'"}},
        {"Pellora", {}, {QStringLiteral("DISPLAY=:7391")}, 1, {"Pellora: ", "cannot open the display ':7391'"}},
        // No scanner plugged in, no virtual scanner in this session.
        {"twain-scan", {QStringLiteral("--count"), QStringLiteral("1")}, {}, 1, {"twain-scan: ", "no scanner", "plugged in", "virtual-scanner serve"}},
        {"virtual-scanner", {QStringLiteral("ctl"), QStringLiteral("status")}, {}, 1, {"virtual-scanner: ", "virtual-scanner serve"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.env.join(QLatin1Char(' ')).toStdString());
        // The two scanner cases rely on no virtual scanner running in this session, so a daemon
        // left over from another test would change their outcome.
        const Outcome o = Launch(c.program, c.args, c.env);
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        EXPECT_TRUE(OneLine(o.err)) << o.err.toStdString();
        for (const char* words : c.named) EXPECT_TRUE(o.err.contains(QLatin1String(words))) << o.err.toStdString();
    }
}
