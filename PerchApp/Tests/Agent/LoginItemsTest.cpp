// Login items as autostart entries: the list, adding once, removing every copy of the
// identity, and old copies of the agent removed at start-up.
#include "PerchAgentFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "LoginItemsAE.h"

namespace {

// An entry written by hand, as another program (or an older agent) would leave it.
void writeEntry(const QString& fileName, const QString& exec, bool agentMarker) {
    const QString folder = LoginItemsAE::autostartFolder();
    // SetUp has removed the autostart folder and the tests call this before the agent has written
    // anything, so the folder must be made here or the open below would fail.
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The command goes into Exec exactly as given. A caller that wants quotes around the path
    // passes them itself, as the c.desktop entry further down does.
    QByteArray text = "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec.toUtf8() + "\n";
    if (agentMarker) text += "X-KD-PerchApp-LoginItem=true\n";
    file.write(text);
}

// Reads the list through the same call the agent's code offers and keeps one string per entry. An
// entry without a URL becomes an empty string, so it still counts in the size of the result.
QStringList urls() {
    QVariantList items;
    EXPECT_EQ(LIAECopyLoginItems(&items), LoginItemsAE::kNoErr);
    QStringList out;
    for (const QVariant& item : items) out << item.toMap().value(LoginItemsAE::kURLKey).toString();
    return out;
}

QString url(const QString& path) { return LoginItemsAE::loginItemURLForPath(path); }

}  // namespace

// Five entries are written before the start because init() does the removal. The two marked copies
// with a full path go, three stay, and the agent adds its own: 5 - 2 + 1 = 4.
TEST_F(PerchAgentTest, OldCopiesOfTheAgentAreRemovedAtStartAndOtherEntriesStay) {
    const QString bin = root + QStringLiteral("/bin/");
    writeEntry(QStringLiteral("a-other-folder.desktop"), root + QStringLiteral("/old/PerchApp"), true);
    // The command carries an argument, while the URL looked for below names the program alone.
    writeEntry(QStringLiteral("b-renamed.desktop"), bin + QStringLiteral("PerchAppOld --quiet"), true);
    writeEntry(QStringLiteral("c-other-app.desktop"), QStringLiteral("/opt/tools/clipper"), false);
    // Another program's entry beside the agent's program is not the agent's to remove.
    writeEntry(QStringLiteral("d-neighbour.desktop"), bin + QStringLiteral("neighbour"), false);
    // Marked like an old copy but without a folder, so no URL can be made from it. Such an entry
    // must survive the clean-up.
    writeEntry(QStringLiteral("e-relative.desktop"), QStringLiteral("PerchApp"), true);
    start();
    const QStringList left = urls();
    EXPECT_FALSE(left.contains(url(root + QStringLiteral("/old/PerchApp"))));
    EXPECT_FALSE(left.contains(url(bin + QStringLiteral("PerchAppOld"))));
    EXPECT_TRUE(left.contains(url(QStringLiteral("/opt/tools/clipper"))));
    EXPECT_TRUE(left.contains(url(bin + QStringLiteral("neighbour"))));
    EXPECT_TRUE(left.contains(url(env.agentPath)));
    EXPECT_EQ(left.size(), 4);  // the relative entry (no URL) stays too
    // The clean-up already ran during start(), so a second run finds nothing to remove and reports
    // false.
    EXPECT_FALSE(cntlr->deleteJunkLoginItem());
}

// Comparing with a list of exactly one URL catches both a missing entry and a duplicate from the
// second call.
TEST_F(PerchAgentTest, AddingWhenListedAddsNothing) {
    makeCntlr();
    cntlr->loginEntry(env.agentPath, true);
    cntlr->loginEntry(env.agentPath, true);
    EXPECT_EQ(urls(), QStringList{url(env.agentPath)});
    EXPECT_TRUE(cntlr->checkLoginItem());
}

TEST_F(PerchAgentTest, TurningTheSettingOffRemovesEveryCopyOfTheIdentityAndNothingElse) {
    writeEntry(QStringLiteral("a.desktop"), env.agentPath, true);
    writeEntry(QStringLiteral("b.desktop"), QStringLiteral("/opt/tools/clipper"), false);
    // The same program as a.desktop, but quoted and without the agent's marker. Removal has to
    // compare the unquoted path and not rely on the marker.
    writeEntry(QStringLiteral("c.desktop"), QStringLiteral("\"") + env.agentPath + QStringLiteral("\""), false);
    makeCntlr();
    cntlr->loginEntry(env.agentPath, false);
    EXPECT_EQ(urls(), QStringList{url(QStringLiteral("/opt/tools/clipper"))});
}

TEST_F(PerchAgentTest, ProgramPathsWithSpacesQuotesAndPercentSignsRoundTrip) {
    // Set before makeCntlr() because the controller is built from env. The folder is not created
    // on disk, so adding and finding the entry must work from the path text alone.
    env.agentPath = root + QStringLiteral("/my \"apps\" $HOME 100%/PerchApp");
    makeCntlr();
    cntlr->loginEntry(env.agentPath, true);
    EXPECT_TRUE(cntlr->checkLoginItem());
    QVariantList items;
    ASSERT_EQ(LIAECopyLoginItems(&items), LoginItemsAE::kNoErr);
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].toMap().value(LoginItemsAE::kHiddenKey).toBool());
    EXPECT_TRUE(items[0].toMap().value(LoginItemsAE::kAgentKey).toBool());
    // Removal must read the escaped command back to the same path, otherwise the entry would stay
    // in the list.
    cntlr->loginEntry(env.agentPath, false);
    EXPECT_TRUE(urls().isEmpty());
}

// Runs without the fixture, so nothing clears the autostart folder before or after. An add that
// wrongly succeeded here would leave an entry behind for whatever runs next.
TEST(LoginItemsAE, RefusesRelativePathsAndIndicesOutsideTheList) {
    EXPECT_EQ(LIAEAddRefAtEnd(QStringLiteral("PerchApp"), false), LoginItemsAE::kParamErr);
    EXPECT_EQ(LIAERemove(0), LoginItemsAE::kParamErr);
    EXPECT_EQ(LIAERemove(-1), LoginItemsAE::kParamErr);
    EXPECT_EQ(LIAECopyLoginItems(nullptr), LoginItemsAE::kParamErr);
}

TEST_F(PerchAgentTest, TheEntryTheAgentWritesIsAValidDesktopEntry) {
    // Characters that the entry's quoting must carry: space, quote, dollar, percent, backslash.
    const QString odd = root + QStringLiteral("/odd \"dir\" $HOME 100% back\\slash/PerchApp");
    for (const QString& program : {env.agentPath, odd}) {
        SCOPED_TRACE(program.toStdString());
        const QString folder = LoginItemsAE::autostartFolder();
        // Each round starts with no folder at all. This makes the count of one file below valid
        // for the second program too, and it shows that adding creates the folder when it is
        // absent.
        QDir(folder).removeRecursively();
        ASSERT_EQ(LIAEAddRefAtEnd(program, true), LoginItemsAE::kNoErr);
        // The file name is chosen by the code under test, so the entry is found by its extension.
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QProcess validate;
        // Joins error output to normal output, so the check for an empty text covers whatever the
        // tool prints on either channel.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {folder + QLatin1Char('/') + files.first()});
        // The wait also fails when the program cannot be started, hence the message naming the
        // package. An ASSERT is needed because the exit code below would mean nothing then.
        ASSERT_TRUE(validate.waitForFinished(60000)) << "desktop-file-validate (package desktop-file-utils) did not run";
        const std::string said = validate.readAll().trimmed().toStdString();
        EXPECT_EQ(validate.exitCode(), 0) << said;
        // A zero exit code alone is not enough: the tool may accept an entry and still print
        // remarks, so its output must be empty as well.
        EXPECT_EQ(said, "") << "hints or warnings";
        // And it reads back as the same program.
        EXPECT_EQ(urls(), QStringList{url(program)});
    }
}
