/*
 * Checks strings-table parsing, bundle lookup, localization, named images and formatted
 * translations against files written under the temporary folder. The fixture builds a numbered
 * bundle for a test and selects English; tests then change the language through environment
 * variables, which belong to the whole process, so TearDown sets the language to C. The main
 * bundle is process-wide too, and the tests that set it clear it again before they end. The last
 * group finds bundles from a program path or from an address inside a loaded module.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStringEncoder>
#include <cstdlib>
#include <dlfcn.h>

#include "Foundation/Bundle.h"
#include "Foundation/BundleImage.h"
#include "Foundation/PropertyList.h"
#include "Foundation/StringsFile.h"
#include "Foundation/UserDefaults.h"

using namespace kd;

namespace {

// Creates the parent folders first: section() with 0 and -2 drops the last component, so
// "/a/b/c.txt" gives "/a/b". A failed ASSERT leaves this helper but not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An encoder given an explicit byte order writes no byte order mark by default, so the mark is put
// in front by hand.
QByteArray utf16WithBom(const QString& text, bool littleEndian) {
    QStringEncoder enc(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    QByteArray out = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    return out + QByteArray(enc.encode(text));
}

// ---- strings tables ----

TEST(StringsFile, ParsesEntriesCommentsAndEscapes) {
    // The doubled backslashes reach the parser as single ones, so it is the parser, not the C++
    // compiler, that resolves \n, \t and \U. "OK" appears twice on purpose, to settle which entry
    // wins.
    const QString text = QString::fromUtf8(
        "/* a block\n comment */\n"
        "\"OK\" = \"OK\";\n"
        "// line comment\n"
        "\"Quote\" = \"say \\\"hi\\\"\";\n"
        "\"Slash\"=\"a\\\\b\";\n"
        "\"Lines\" = \"one\\ntwo\\tthree\";\n"
        "\"Uni\" = \"\\U00e9t\\u00E9\";\n"
        "\"Pair\" = \"\\Ud83d\\Ude00\";\n"
        "\"Short\";\n"
        "Unquoted = value_1.2;\n"
        "\"Jp\" = \"\xe6\x97\xa5\xe6\x9c\xac\";\n"
        "\"OK\" = \"Later wins\";\n");
    QString error;
    auto table = StringsFile::parseText(text, &error);
    ASSERT_TRUE(table) << error.toStdString();
    EXPECT_EQ(table->value("OK"), "Later wins");
    EXPECT_EQ(table->value("Quote"), "say \"hi\"");
    EXPECT_EQ(table->value("Slash"), "a\\b");
    EXPECT_EQ(table->value("Lines"), "one\ntwo\tthree");
    // \U takes four hex digits in either case, so the "t" after 00e9 is ordinary text.
    EXPECT_EQ(table->value("Uni"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    // D83D and DE00 are a surrogate pair and must join into the single character U+1F600, which is
    // F0 9F 98 80 in UTF-8.
    EXPECT_EQ(table->value("Pair"), QString::fromUtf8("\xf0\x9f\x98\x80"));
    // An entry without a value maps the key to itself.
    EXPECT_EQ(table->value("Short"), "Short");
    EXPECT_EQ(table->value("Unquoted"), "value_1.2");
    EXPECT_EQ(table->value("Jp"), QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"));
}

TEST(StringsFile, DecodesUtf16WithEitherByteOrderAndUtf8WithBom) {
    const QString text = QString::fromUtf8("\"Cancel\" = \"Annuler \xc3\xa9\";\n");
    for (bool le : {true, false}) {
        auto table = StringsFile::parse(utf16WithBom(text, le));
        ASSERT_TRUE(table) << (le ? "LE" : "BE");
        EXPECT_EQ(table->value("Cancel"), QString::fromUtf8("Annuler \xc3\xa9"));
    }
    auto table = StringsFile::parse("\xef\xbb\xbf" + text.toUtf8());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->value("Cancel"), QString::fromUtf8("Annuler \xc3\xa9"));
}

TEST(StringsFile, MalformedTextIsRejectedWithTheLine) {
    // The odd UTF-16 row passes its length of 5 because the data holds a zero byte, where a plain
    // literal would end. After the two-byte mark three bytes are left, one and a half code units.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"missing semicolon", "\"A\" = \"B\"\n\"C\" = \"D\";"},
        {"unterminated string", "\"A\" = \"B;\n"},
        {"unterminated comment", "/* never closed\n\"A\" = \"B\";"},
        {"missing value", "\"A\" = ;"},
        {"stray character", "\"A\" = \"B\"; #"},
        {"bad utf-8", "\"A\" = \"\xff\xfe\xfd\";"},
        {"odd utf-16", QByteArray("\xff\xfe\x22\x00\x41", 5)},
        {"\\U without digits", "\"A\" = \"\\Uzz\";"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(StringsFile::parse(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    QString error;
    EXPECT_FALSE(StringsFile::parse("\"A\" = \"B\";\n\n\"C\" = \"D\"\n", &error));
    EXPECT_TRUE(error.startsWith("line 4")) << error.toStdString();
}

TEST(StringsFile, EmptyTextIsAnEmptyTable) {
    auto table = StringsFile::parse("  /* nothing */ \n");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isEmpty());
}

// ---- bundles ----

class BundleTest : public testing::Test {
protected:
    // Path of the bundle folder of the running test, without a trailing slash.
    QString root;
    void SetUp() override {
        static int counter = 0;
        // The counter lives as long as the process, so successive tests get /bundle1/T20.ds,
        // /bundle2/T20.ds and so on, and a bundle cached by one test is not met by the next.
        root = QDir::tempPath() + QString("/bundle%1/T20.ds").arg(++counter);
        // A fatal failure in SetUp makes the test framework skip the test body.
        ASSERT_TRUE(PropertyList::writeDictionary(root + "/Info.plist",
                                                  {{"CFBundleIdentifier", QString("com.kestoElectronics.t20")},
                                                   {"CFBundleExecutable", QString("T20.so")},
                                                   {"CFBundleDevelopmentRegion", QString("English")},
                                                   {"KDDeviceName", QString("T20")}}));
        writeBytes(root + "/Resources/English.lproj/Localizable.strings",
                   "\"OK\" = \"OK\";\n\"Cancel\" = \"Cancel\";\n\"Only English\" = \"english text\";\n");
        // The Japanese table holds "Cancel" alone, so a lookup of another key has to fall back. It
        // is stored as little-endian UTF-16 while the English one is plain ASCII, which takes both
        // encodings through the bundle.
        writeBytes(root + "/Resources/Japanese.lproj/Localizable.strings",
                   utf16WithBom(QString::fromUtf8("\"Cancel\" = \"\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab\";\n"), true));
        // This table has no Japanese counterpart, for the case where a whole table is missing in
        // the preferred language.
        writeBytes(root + "/Resources/English.lproj/Alerts.strings", "\"Jam\" = \"Paper jam\";\n");
        writeBytes(root + "/Resources/Japanese.lproj/panel.ui", "<ui/>");
        writeBytes(root + "/Resources/English.lproj/panel.ui", "<ui/>");
        // Three bytes that are no real picture: enough for a path lookup, and the file that the
        // named-image test expects not to be found.
        writeBytes(root + "/Resources/icon.png", "png");
        setLanguage("en_US.UTF-8");
    }
    // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the
    // developer's shell would decide the outcome if they stayed set.
    static void setLanguage(const char* lang) {
        ::unsetenv("LANGUAGE");
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", lang, 1);
    }
    void TearDown() override { setLanguage("C"); }
};

TEST_F(BundleTest, InfoDictionaryAndIdentifier) {
    Bundle* bundle = Bundle::withPath(root);
    ASSERT_NE(bundle, nullptr);
    // The same pointer must come back with a trailing slash: a bundle has one object however its
    // path is spelled here.
    EXPECT_EQ(Bundle::withPath(root + "/"), bundle);
    EXPECT_EQ(bundle->identifier(), "com.kestoElectronics.t20");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("KDDeviceName").toString(), "T20");
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("Missing").isValid());
    EXPECT_EQ(bundle->executablePath(), bundle->bundlePath() + "/T20.so");
    // Lookup by identifier finds the bundle that withPath has already opened.
    EXPECT_EQ(Bundle::withIdentifier("com.kestoElectronics.t20"), bundle);
    EXPECT_EQ(Bundle::withPath(root + "/nope"), nullptr);
}

TEST_F(BundleTest, LocalizedStringFollowsTheLanguageAndFallsBack) {
    Bundle* bundle = Bundle::withPath(root);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->localizedString("Cancel"), "Cancel");
    // The language changes while the bundle is open and has already answered a lookup. The
    // following checks therefore also show that the first choice of language is not kept for good.
    setLanguage("ja_JP.UTF-8");
    EXPECT_EQ(bundle->preferredLocalizations(), (QStringList{"Japanese", "English"}));
    EXPECT_EQ(bundle->localizedString("Cancel"),
              QString::fromUtf8("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab"));
    // Not in the Japanese table: the development region's text.
    EXPECT_EQ(bundle->localizedString("Only English"), "english text");
    // The Japanese folder has no Alerts table at all, so the text comes from English.
    EXPECT_EQ(bundle->localizedString("Jam", {}, "Alerts"), "Paper jam");
}

TEST_F(BundleTest, MissingKeyYieldsTheKeyOrTheGivenValue) {
    Bundle* bundle = Bundle::withPath(root);
    ASSERT_NE(bundle, nullptr);
    // With no table entry the key itself is returned; a given value takes its place, and a table
    // that does not exist counts as a missing key.
    EXPECT_EQ(bundle->localizedString("Unknown Error Info"), "Unknown Error Info");
    EXPECT_EQ(bundle->localizedString("Unknown Error Info", "fallback"), "fallback");
    EXPECT_EQ(bundle->localizedString("OK", {}, "NoSuchTable"), "OK");
}

TEST_F(BundleTest, LanguageVariablesInPriorityOrder) {
    // setLanguage clears LANGUAGE, so it has to run before LANGUAGE is set.
    setLanguage("de_DE.UTF-8");
    ::setenv("LANGUAGE", "fr:ja", 1);
    // The LANGUAGE list comes first in its own order, then LANG, first with its region and then as
    // the bare language.
    EXPECT_EQ(Bundle::preferredLanguages(), (QStringList{"fr", "ja", "de_DE", "de"}));
    // The bundle has no French folder, so "fr" is passed over and "ja" selects Japanese.
    EXPECT_EQ(Bundle::withPath(root)->preferredLocalizations().first(), "Japanese");
    setLanguage("C");
    // The C locale names no language, which leaves the bundle with its development region.
    EXPECT_TRUE(Bundle::preferredLanguages().isEmpty());
    EXPECT_EQ(Bundle::withPath(root)->preferredLocalizations(), QStringList{"English"});
}

TEST_F(BundleTest, PathForResourcePrefersTheLocalizedCopy) {
    Bundle* bundle = Bundle::withPath(root);
    setLanguage("ja_JP.UTF-8");
    EXPECT_EQ(bundle->pathForResource("panel", "ui"), bundle->resourcePath() + "/Japanese.lproj/panel.ui");
    setLanguage("en_GB.UTF-8");
    // The extension may carry a leading dot, and a British locale is served by the English folder.
    EXPECT_EQ(bundle->pathForResource("panel", ".ui"), bundle->resourcePath() + "/English.lproj/panel.ui");
    // A file outside the language folders is found as well; one found nowhere gives an empty path.
    EXPECT_EQ(bundle->pathForResource("icon", "png"), bundle->resourcePath() + "/icon.png");
    EXPECT_TRUE(bundle->pathForResource("absent", "png").isEmpty());
}

// A name is looked up by its stem: whatever extension it carries is dropped and the SVG drawing of
// that stem is rendered. The loop runs names with several extensions, a subfolder, a damaged
// drawing and an empty name through both imageNamed and iconNamed, which must agree on what
// exists.
TEST_F(BundleTest, NamedImagesAreTheDrawingsOfTheirStemAtTheDrawingsSize) {
    const char* square = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"7\">"
                         "<rect width=\"12\" height=\"7\" fill=\"#ff0000\"/></svg>";
    writeBytes(root + "/Resources/cursor_N.svg", square);
    writeBytes(root + "/Resources/Theme/part.svg", square);
    writeBytes(root + "/Resources/broken.svg", "<svg");
    const Bundle* bundle = Bundle::withPath(root);
    struct Case {
        const char* name;
        const char* subdir;
        bool found;
    };
    for (const Case& c : {Case{"cursor_N.tiff", "", true}, Case{"cursor_N.png", "", true}, Case{"cursor_N", "", true},
                          Case{"cursor_N.icns", "", true}, Case{"part", "Theme", true}, Case{"part", "", false},
                          Case{"absent.png", "", false}, Case{"broken", "", false}, Case{"", "", false},
                          // A picture that is not drawn is not an image of the bundle.
                          Case{"icon.png", "", false}}) {
        const QImage image = imageNamed(*bundle, QString::fromLatin1(c.name), QString::fromLatin1(c.subdir));
        EXPECT_EQ(!image.isNull(), c.found) << c.name << " in '" << c.subdir << "'";
        EXPECT_EQ(iconNamed(*bundle, QString::fromLatin1(c.name), QString::fromLatin1(c.subdir)).isNull(), !c.found) << c.name;
        // A null image has no size or pixels to compare.
        if (!c.found) continue;
        // The device-independent size divides out the pixel ratio, so 12 by 7 holds on a
        // high-density screen too.
        EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(12, 7)) << c.name;
        // The middle pixel is sampled because edge pixels may be blended by antialiasing.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red)) << c.name;
    }
    // A drawing replaced on disk is drawn anew.
    writeBytes(root + "/Resources/cursor_N.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\"><rect width=\"5\" height=\"5\" "
               "fill=\"#0000ff\"/></svg>");
    // Getting 5 by 5 instead of 12 by 7 proves that the earlier rendering was not reused.
    EXPECT_EQ(imageNamed(*bundle, "cursor_N").deviceIndependentSize().toSize(), QSize(5, 5));
}

// A table that cannot be parsed behaves like an absent one: the lookup returns the key and does
// not fail.
TEST_F(BundleTest, MalformedStringsTableReadsAsMissingKeys) {
    writeBytes(root + "/Resources/English.lproj/Broken.strings", "\"A\" = \"never closed;\n");
    EXPECT_EQ(Bundle::withPath(root)->localizedString("A", {}, "Broken"), "A");
}

TEST_F(BundleTest, MainBundleCanBeSetExplicitly) {
    Bundle::setMainBundlePath(root);
    EXPECT_EQ(Bundle::main().identifier(), "com.kestoElectronics.t20");
    // The free function looks in the main bundle, so it needs no bundle argument.
    EXPECT_EQ(localizedString("OK"), "OK");
    // An empty path undoes the explicit choice. Leaving the path set would let it leak into later
    // tests.
    Bundle::setMainBundlePath({});
    // A test program is not installed in a bundle layout: the main bundle is empty.
    EXPECT_TRUE(Bundle::main().identifier().isEmpty());
    EXPECT_EQ(localizedString("Anything"), "Anything");
}

TEST_F(BundleTest, LocalizedFormatFillsTheTranslatedFormat) {
    // Each test has its own bundle folder, so nothing of it is cached yet.
    writeBytes(root + "/Resources/English.lproj/Localizable.strings",
               "\"Unknown Error Message\" = \"Unknown error (%d).\";\n\"Saved\" = \"%2$@: %1$d files\";\n");
    Bundle* bundle = Bundle::withPath(root);
    // 0x20 is 32, so %d prints "32".
    EXPECT_EQ(localizedFormat(*bundle, "Unknown Error Message", 0x20), "Unknown error (32).");
    // The translation puts the second argument first by numbering its conversions, so the caller's
    // argument order need not follow the word order of the language.
    EXPECT_EQ(localizedFormat(*bundle, "Saved", 3, "Scans"), "Scans: 3 files");
    // A translation whose conversion does not fit the argument stays readable.
    EXPECT_EQ(localizedFormat(*bundle, "Unknown Error Message", "text"), "Unknown error (%d).");
}

TEST_F(BundleTest, StandardDefaultsUseTheMainBundleIdentifier) {
    // The defaults take their identifier, and from it their file name, from whichever main bundle
    // is set at this point.
    Bundle::setMainBundlePath(root);
    EXPECT_EQ(UserDefaults::standard().identifier(), "com.kestoElectronics.t20");
    EXPECT_TRUE(UserDefaults::standard().filePath().endsWith("/com.kestoElectronics.t20.plist"));
    Bundle::setMainBundlePath({});
}

// From bin/NAME the lookup goes to share/NAME beside the bin folder. The second program has no
// such folder, so its result is empty, as it is for an empty program path.
TEST(BundleLookup, ProgramInBinFindsItsBundleInShare) {
    const QString stage = QDir::tempPath() + "/stage";
    writeBytes(stage + "/bin/Pellora", "binary");
    writeBytes(stage + "/bin/PerchApp", "binary");
    ASSERT_TRUE(PropertyList::writeDictionary(stage + "/share/Pellora/Info.plist", {{"CFBundleIdentifier", QString("p")}}));
    EXPECT_EQ(Bundle::bundlePathForProgram(stage + "/bin/Pellora"), stage + "/share/Pellora");
    EXPECT_TRUE(Bundle::bundlePathForProgram(stage + "/bin/PerchApp").isEmpty());
    EXPECT_TRUE(Bundle::bundlePathForProgram({}).isEmpty());
}

TEST(BundleLookup, LoadedModuleFindsItsBundleFromAnAddress) {
    // RTLD_NOW resolves the module's symbols at load, so an unresolved one fails here with a
    // message and not at a later call.
    void* handle = ::dlopen(KD_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    void* symbol = ::dlsym(handle, "kdFoundationTestModuleAnswer");
    ASSERT_NE(symbol, nullptr);
    // The function's address lies in the module's mapped image, which leads to the module's file
    // and from there to its bundle.
    Bundle* bundle = Bundle::containingAddress(symbol);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->identifier(), "com.example.foundation.testmodule");
    // Canonical paths are compared because the two may differ in symbolic links or dot segments
    // and still name one file.
    EXPECT_EQ(QFileInfo(bundle->executablePath()).canonicalFilePath(), QFileInfo(KD_TEST_MODULE_PATH).canonicalFilePath());
    EXPECT_EQ(Bundle::withIdentifier("com.example.foundation.testmodule"), bundle);
    ::dlclose(handle);
}

TEST(BundleLookup, ContainingAddressOfAProgramOutsideABundleIsNull) {
    // Static, so that its address lies in the image of the test program and not on the stack.
    static int marker = 0;
    EXPECT_EQ(Bundle::containingAddress(&marker), nullptr);
    EXPECT_EQ(Bundle::containingAddress(nullptr), nullptr);
}

}  // namespace
