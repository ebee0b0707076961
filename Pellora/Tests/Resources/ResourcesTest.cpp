// The application's bundle as the build stages it: the Info.plist keys the application and
// the menu-bar agent read, a localized text for every key the sources use, format texts that
// fit the arguments their callers pass, and the program-to-bundle lookup finding it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include "Foundation/Bundle.h"
#include "Foundation/Format.h"
#include "Foundation/PropertyList.h"
#include "Foundation/StringsFile.h"
#include "KD_Message.h"
#include "PelBundleAccess.h"

namespace {

// Holds the staged Info.plist and Localizable.strings against what the program needs from them.
// The needs are found by running regular expressions over the source text, or are written out as
// cases in formatCases(). The reading helpers return something empty when a file cannot be read,
// so many tests first require a known entry before they loop. Because the scan works on text, a
// key put together at run time is not seen by it. The last test sets the process's main bundle
// path and then goes through the application's own lookup functions.
const QString kSourceDir = QStringLiteral(KD_SOURCE_DIR);
const QString kStageDir = QStringLiteral(KD_STAGE_DIR);
// Built from kStageDir, so it has to be defined after it: globals in one source file are
// initialised in the order they are written.
const QString kBundleDir = kStageDir + QStringLiteral("/share/Pellora");

// A file that cannot be opened and an empty file both come back as an empty text, so a caller that
// needs the file has to check for that itself.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// A read failure is reported here with the parser's message, and the empty map then makes the key
// checks of the calling test fail as well.
QVariantMap stagedInfo() {
    QString error;
    const auto info = kd::PropertyList::readDictionary(kBundleDir + QStringLiteral("/Info.plist"), &error);
    EXPECT_TRUE(info.has_value()) << error.toStdString();
    return info.value_or(QVariantMap());
}

// Works like stagedInfo(): a failed read is recorded and an empty table returned, so callers need
// no check before they use it.
kd::StringsFile::Table stagedStrings() {
    QString error;
    const auto table =
        kd::StringsFile::read(kBundleDir + QStringLiteral("/Resources/en.lproj/Localizable.strings"), &error);
    EXPECT_TRUE(table.has_value()) << error.toStdString();
    return table.value_or(kd::StringsFile::Table());
}

// Every file of the application's sources, by path, with its text.
QList<QPair<QString, QString>> applicationSources() {
    // Takes in files of any extension below Pellora/Sources, headers included. A missing folder
    // gives an empty list, not an error, which is why the tests built on it look for a key they
    // know to be there.
    QList<QPair<QString, QString>> files;
    QDirIterator it(kSourceDir + QStringLiteral("/Pellora/Sources"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.append({path, readText(path)});
    }
    return files;
}

// Message keys named in the sources: literals with a message-key prefix, and the literal
// arguments of the calls that look a key up (alerts, localizedString and the model's helper).
QMap<QString, QString> keysUsedBySources() {
    // The closing quote must follow the name directly, so "Err_UnknownError" is taken but a
    // literal such as "Err_%1" is not.
    static const QRegularExpression prefixed(
        QStringLiteral("\"((?:Err|Cnfm|JobList|JobMenu|DateTime|ScanState|OCRLang|Title)_[A-Za-z0-9_]+)\""));
    // Captures from the opening parenthesis up to the next semicolon or brace, not to the matching
    // parenthesis. That covers calls spread over several lines and keys wrapped in
    // QStringLiteral(...), but any other plain word in quotes later in the same statement is taken
    // for a key too.
    static const QRegularExpression lookup(QStringLiteral(
        "\\b(?:showPanel|paramShowPanel|showPanelLocalizedStr|localizedString|localized|localizedOrEmpty)\\s*\\(([^;{]*)"));
    // Accepts a single word of letters, digits and underscores. Literals with spaces or a percent
    // sign, such as "Page %1", are passed over.
    static const QRegularExpression literal(QStringLiteral("\"([A-Za-z][A-Za-z0-9_]*)\""));
    // insert() replaces an earlier entry, so a key used in several files is reported with the one
    // scanned last.
    QMap<QString, QString> keys;  // key -> a file that uses it
    for (const auto& [path, text] : applicationSources()) {
        for (auto m = prefixed.globalMatch(text); m.hasNext();) keys.insert(m.next().captured(1), path);
        for (auto call = lookup.globalMatch(text); call.hasNext();) {
            const QString arguments = call.next().captured(1);
            for (auto m = literal.globalMatch(arguments); m.hasNext();) keys.insert(m.next().captured(1), path);
        }
    }
    return keys;
}

// Keys whose text is a format, with arguments of the kinds their callers pass, and what
// the filled text must contain.
struct FormatCase {
    // Must be the key exactly as Localizable.strings has it, since it is looked up there
    // unchanged.
    const char* key;
    // In the order of the conversions in the text. The type counts as well as the value, so a
    // 64-bit argument is written as qint64 and not as a plain int.
    QVariantList args;
    // Each part is searched for separately, anywhere in the filled text.
    QStringList expectedParts;
};

// Three tests share this list. A new text with a conversion needs a case here, or the test for
// stray percent signs fails on it, as does the one that looks for formatted lookups in the
// sources. The values are chosen to show the conversion at work: -4711 needs a signed one, and
// month 7 must come out as "07", so it needs zero padding.
const QList<FormatCase>& formatCases() {
    static const QList<FormatCase> cases = {
        {"Err_NotPossibleContinue", {qint64(-4711)}, {QStringLiteral("-4711")}},
        {"Err_SavedFileCount", {qint64(37)}, {QStringLiteral("37")}},
        {"Cnfm_RegisterEvernoteYesOrNo",
         {QStringLiteral("FirstJobName"), QStringLiteral("SecondJobName")},
         {QStringLiteral("FirstJobName"), QStringLiteral("SecondJobName")}},
        {"Cnfm_ScanCancelToMainYesOrNoOrCancel", {QStringLiteral("/home/u/Scans")}, {QStringLiteral("/home/u/Scans")}},
        {"Title_MainWin", {QStringLiteral("T20")}, {QStringLiteral("T20")}},
        {"FixState_Fix_Scan2Plugin", {QStringLiteral("Archiver")}, {QStringLiteral("Archiver")}},
        {"ProgInfo_Scanned", {7}, {QStringLiteral("7")}},
        {"ProgInfo_Recognising", {2, 5}, {QStringLiteral("2"), QStringLiteral("5")}},
        {"ProgInfo_Writing", {3, 4}, {QStringLiteral("3"), QStringLiteral("4")}},
        {"DateTime_Format_YYYYMMDD", {2026, 7, 5}, {QStringLiteral("2026"), QStringLiteral("07"), QStringLiteral("05")}},
        {"DateTime_Format_HHMMSS", {9, 5, 3}, {QStringLiteral("09"), QStringLiteral("05"), QStringLiteral("03")}},
    };
    return cases;
}

TEST(PelloraBundleStrings, EveryKeyTheSourcesUseHasAText) {
    const auto table = stagedStrings();
    const auto keys = keysUsedBySources();
    // The scan must see the application's alerts; an empty result means it read nothing.
    ASSERT_TRUE(keys.contains(QStringLiteral("Err_UnknownError")));
    // "Confirm" has none of the prefixes, so it can be found only through the scan of lookup
    // calls. Together with the key above, this shows that neither pattern has stopped matching.
    ASSERT_TRUE(keys.contains(QStringLiteral("Confirm")));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        EXPECT_TRUE(table.contains(it.key())) << it.key().toStdString() << " (used in " << it.value().toStdString()
                                              << ") has no English text";
    }
}

TEST(PelloraBundleStrings, EveryApplicationErrorHasItsOwnMessage) {
    const auto table = stagedStrings();
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(KD_Message::applicationErrorNames().isEmpty());
    for (const QString& name : KD_Message::applicationErrorNames()) {
        ASSERT_TRUE(table.contains(name)) << name.toStdString();
        EXPECT_FALSE(table.value(name).trimmed().isEmpty()) << name.toStdString();
        // A text that merely repeats its key would show the user a bare identifier.
        EXPECT_NE(table.value(name), name) << name.toStdString();
    }
}

TEST(PelloraBundleStrings, TextsAreNonEmptyAndOnlyFormatsHoldConversions) {
    const auto table = stagedStrings();
    ASSERT_FALSE(table.isEmpty());
    QSet<QString> formats;
    for (const FormatCase& c : formatCases()) formats.insert(QString::fromLatin1(c.key));
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // Trimmed first, so a text of nothing but spaces counts as empty.
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
        // Alert texts are shown as they stand, so a stray conversion would reach the user.
        if (!formats.contains(it.key())) {
            // Any percent sign fails, even one meant literally as in "100%", because a text
            // outside formatCases() is expected to hold none.
            EXPECT_FALSE(it.value().contains(QLatin1Char('%'))) << it.key().toStdString();
        }
    }
}

TEST(PelloraBundleStrings, FormatsTakeTheArgumentsTheirCallersPass) {
    const auto table = stagedStrings();
    for (const FormatCase& c : formatCases()) {
        // Adds the key to each failure in this round, since the checks below do not all name it.
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // Stops at a missing key: an empty text has no conversions, and the failures after it
        // would say nothing useful.
        ASSERT_TRUE(table.contains(key));
        const kd::FormatResult result = kd::formatChecked(table.value(key), c.args);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        for (const QString& part : c.expectedParts) EXPECT_TRUE(result.text.contains(part)) << result.text.toStdString();
        // One argument fewer must be missed: every argument has its conversion.
        QVariantList fewer = c.args;
        // Needs at least one argument in each case, as removeLast() must not be called on an empty
        // list. For {2, 5} only {2} is left, and a text with a single conversion would accept that
        // and fail the test.
        fewer.removeLast();
        EXPECT_FALSE(kd::formatChecked(table.value(key), fewer).ok);
    }
}

TEST(PelloraBundleStrings, FileNameDatesAreDigitsOnly) {
    // The English date and time go into file names the same way as the plain numeric forms.
    const auto table = stagedStrings();
    // The year takes four digits, month and day two each, with no separator: 2026, 7 and 5 become
    // 20260705. A translated text with slashes would break the path of a file named after it.
    EXPECT_EQ(kd::formatString(table.value(QStringLiteral("DateTime_Format_YYYYMMDD")), {2026, 7, 5}),
              QStringLiteral("20260705"));
    // Hours, minutes and seconds are padded the same way, so 9, 5 and 3 become 090503 and not 953.
    EXPECT_EQ(kd::formatString(table.value(QStringLiteral("DateTime_Format_HHMMSS")), {9, 5, 3}),
              QStringLiteral("090503"));
}

TEST(PelloraBundleStrings, EveryFormattedLookupInTheSourcesIsAKnownFormat) {
    // Finds a lookup written directly inside a formatting call, such as
    // formatString(PelBundleAccess::localizedString(QStringLiteral("Key")), and captures Key.
    // Qualifiers before localizedString and the literal wrapper are optional. A text first stored
    // in a variable is not matched.
    static const QRegularExpression formatted(QStringLiteral(
        "format\\w*\\(\\s*[\\w:().]*localizedString\\(\\s*(?:QStringLiteral\\(|QLatin1String\\()?\"(\\w+)\""));
    QSet<QString> known;
    for (const FormatCase& c : formatCases()) known.insert(QString::fromLatin1(c.key));
    QSet<QString> seen;
    for (const auto& [path, text] : applicationSources()) {
        for (auto m = formatted.globalMatch(text); m.hasNext();) {
            const QString key = m.next().captured(1);
            seen.insert(key);
            EXPECT_TRUE(known.contains(key)) << key.toStdString() << " is filled as a format in " << path.toStdString()
                                             << " but its arguments are not checked here";
        }
    }
    // Proves that the pattern still matches the way the sources write such calls; without it, no
    // match at all would count as success.
    EXPECT_TRUE(seen.contains(QStringLiteral("Cnfm_RegisterEvernoteYesOrNo")));
}

TEST(PelloraBundleStrings, StagedTableIsTheSourceTable) {
    const QString source = readText(kSourceDir + QStringLiteral("/Pellora/Resources/en.lproj/Localizable.strings"));
    // Two unreadable files would both read as empty and compare equal, so the source must have
    // content first.
    ASSERT_FALSE(source.isEmpty());
    EXPECT_EQ(readText(kBundleDir + QStringLiteral("/Resources/en.lproj/Localizable.strings")), source);
}

// The data source's identity as its sources define it.
QString dataSourceIdentityField(const char* name) {
    // For kProductName it finds kProductName = "..." and returns what is between the quotes. The
    // word boundary keeps a longer name that merely ends the same way from matching. Without a
    // match the result is empty.
    const QString text = readText(kSourceDir + QStringLiteral("/T20/datasource/Core/CDataSource.cpp"));
    const QRegularExpression field(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(QLatin1String(name)));
    return field.match(text).captured(1);
}

TEST(PelloraBundleInfo, IdentityAndAgentKeys) {
    const QVariantMap info = stagedInfo();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("com.kestoElectronics.Pellora"));
    EXPECT_EQ(info.value(QStringLiteral("CFBundleExecutable")).toString(), QStringLiteral("Pellora"));
    EXPECT_EQ(info.value(QStringLiteral("KDTaskAppName")).toString(), QStringLiteral("PerchApp"));

    // The agent and the application name each other's programs.
    const auto agent =
        kd::PropertyList::readDictionary(kSourceDir + QStringLiteral("/PerchApp/Resources/Info.plist"));
    // The optional is dereferenced below, so the test has to end here if the agent's Info.plist
    // could not be read.
    ASSERT_TRUE(agent.has_value());
    // The names must agree crosswise: KDTaskAppName here is the agent's executable, and
    // KDMainAppName there is this application's. Renaming either program means changing both
    // files.
    EXPECT_EQ(agent->value(QStringLiteral("CFBundleExecutable")).toString(),
              info.value(QStringLiteral("KDTaskAppName")).toString());
    EXPECT_EQ(agent->value(QStringLiteral("KDMainAppName")).toString(),
              info.value(QStringLiteral("CFBundleExecutable")).toString());
    // The two programs need identifiers of their own, or a lookup by identifier could not tell
    // them apart.
    EXPECT_NE(agent->value(QStringLiteral("CFBundleIdentifier")).toString(),
              info.value(QStringLiteral("CFBundleIdentifier")).toString());
}

TEST(PelloraBundleInfo, TheIconAndTheHelpBookItNamesAreInTheBundle) {
    const QVariantMap info = stagedInfo();
    // The key may name the icon without a file extension. QImage then tries the extensions of the
    // formats it can read.
    const QString icon = kBundleDir + QStringLiteral("/Resources/") + info.value(QStringLiteral("CFBundleIconFile")).toString();
    EXPECT_FALSE(QImage(icon).isNull()) << icon.toStdString();
    // The Help command opens the book's first page, "001.html".
    const QString book = info.value(QStringLiteral("CFBundleHelpBookName")).toString();
    // An empty name would make the path below point to en.lproj itself instead of the book's
    // folder.
    ASSERT_FALSE(book.isEmpty());
    EXPECT_TRUE(QFileInfo(kBundleDir + QStringLiteral("/Resources/en.lproj/") + book + QStringLiteral("/001.html")).isFile());
}

TEST(PelloraBundleInfo, EveryInfoKeyTheSourcesNameIsPresent) {
    // The application's own Info.plist keys carry the KD prefix; bundle keys the CF prefix.
    static const QRegularExpression infoKey(QStringLiteral("\"((?:KD|CF)[A-Z][A-Za-z]*)\""));
    const QVariantMap info = stagedInfo();
    QSet<QString> seen;
    for (const auto& [path, text] : applicationSources()) {
        // After the prefix a capital and then nothing but letters may follow up to the closing
        // quote. "KDTaskAppName" is taken, while an include of "KD_Message.h" is not, because of
        // its underscore.
        for (auto m = infoKey.globalMatch(text); m.hasNext();) {
            const QString key = m.next().captured(1);
            seen.insert(key);
            EXPECT_TRUE(info.contains(key)) << key.toStdString() << " (read in " << path.toStdString()
                                            << ") is missing from Info.plist";
        }
    }
    // Guards against a scan that found nothing and so had nothing to fail on.
    EXPECT_TRUE(seen.contains(QStringLiteral("KDTaskAppName")));
}

TEST(PelloraBundleInfo, DeviceAndSettingsVersion) {
    const QVariantMap info = stagedInfo();
    const QString device = info.value(QStringLiteral("KDDeviceName")).toString();
    EXPECT_EQ(device, QStringLiteral("T20"));
    bool ok = false;
    // toUInt() gives 0 for text that is not a number, so ok separates a malformed value from a
    // real zero; both are refused.
    const uint version = info.value(QStringLiteral("KDCurrentFileVersion")).toUInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(version, 0U);
    EXPECT_TRUE(info.contains(QStringLiteral("KDVersion")));
}

TEST(PelloraBundleInfo, DataSourceIdentityMatchesTheDriver) {
    const QVariantMap info = stagedInfo();
    // Pairs each Info.plist key with the constant in CDataSource.cpp that must hold the same text.
    const struct {
        const char* infoKey;
        const char* sourceName;
    } fields[] = {{"KDDSManufacturer", "kManufacturer"},
                  {"KDDSProductFamily", "kProductFamily"},
                  {"KDDSProductName", "kProductName"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.infoKey);
        // The limit below is measured in UTF-8 bytes, so an accented letter uses two of the 32.
        const QString value = info.value(QString::fromLatin1(f.infoKey)).toString();
        EXPECT_FALSE(value.isEmpty());
        // A TW_STR32 holds at most 32 characters after its length byte.
        EXPECT_LE(value.toUtf8().size(), 32);
        EXPECT_EQ(value, dataSourceIdentityField(f.sourceName));
    }
}

TEST(PelloraBundleLookup, ProgramFindsTheStagedBundle) {
    // The program need not be asked for its bundle: the path alone leads from bin/Pellora to
    // share/Pellora beside it.
    const QString program = kStageDir + QStringLiteral("/bin/Pellora");
    EXPECT_EQ(PelBundleAccess::bundlePathForProgram(program), kBundleDir);
    EXPECT_EQ(PelBundleAccess::bundleIdentifierForProgram(program), QStringLiteral("com.kestoElectronics.Pellora"));

    // The lookups from here on take no path, so the main bundle must be set before them.
    kd::Bundle::setMainBundlePath(kBundleDir);
    EXPECT_EQ(PelBundleAccess::mainBundleIdentifier(), QStringLiteral("com.kestoElectronics.Pellora"));
    EXPECT_EQ(PelBundleAccess::infoValue(QStringLiteral("KDTaskAppName")).toString(), QStringLiteral("PerchApp"));
    EXPECT_TRUE(PelBundleAccess::preferredLocalizations().contains(QStringLiteral("en")));
    const auto table = stagedStrings();
    EXPECT_EQ(PelBundleAccess::localizedString(QStringLiteral("Err_UnknownError")),
              table.value(QStringLiteral("Err_UnknownError")));
    EXPECT_EQ(PelBundleAccess::localizedString(QStringLiteral("Confirm")), QStringLiteral("Confirm"));
    // Compared exactly, including the space at the end, which belongs to the stored text.
    EXPECT_EQ(PelBundleAccess::formatInteger(PelBundleAccess::localizedString(QStringLiteral("Err_SavedFileCount")), 3),
              QStringLiteral("3 file(s) were saved. "));
}

}  // namespace
