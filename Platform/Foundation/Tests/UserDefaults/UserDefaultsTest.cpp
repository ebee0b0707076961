/*
 * Exercises the per-identifier settings store through its public calls and checks the outcome
 * twice: in the values the store returns and in the property-list file on disk. A store object is
 * shared by everyone who asks for the same identifier and keeps its values in memory, so the tests
 * that store values each use an identifier of their own. Files land under XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"

using namespace kd;

namespace {

// A missing or unreadable file gives the same empty array as an empty one, so only a match against
// non-empty bytes proves that the file exists.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UserDefaults, OneFilePerIdentifierUnderTheConfigHome) {
    EXPECT_EQ(UserDefaults::pathForIdentifier("com.kestoElectronics.Pellora"),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/com.kestoElectronics.Pellora.plist");
    // A separator in an identifier cannot point the file elsewhere.
    EXPECT_EQ(UserDefaults::pathForIdentifier("../evil"), qEnvironmentVariable("XDG_CONFIG_HOME") + "/.._evil.plist");
    // Addresses are compared, not contents: two callers with one identifier must share a single
    // cache.
    EXPECT_EQ(&UserDefaults::forIdentifier("a.b"), &UserDefaults::forIdentifier("a.b"));
}

TEST(UserDefaults, SetWritesAtOncePrivatelyAndReadsBack) {
    UserDefaults& defaults = UserDefaults::forIdentifier("test.write");
    ASSERT_TRUE(defaults.setObject("Resolution", 300));
    ASSERT_TRUE(defaults.setObject("Name", QString("Job 1")));
    ASSERT_TRUE(defaults.setBool("Duplex", true));

    // Reading the file directly bypasses the store's cache. No synchronize() comes first, so the
    // setters themselves must have written it.
    auto onDisk = PropertyList::readDictionary(defaults.filePath());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->value("Resolution").toLongLong(), 300);
    EXPECT_EQ(onDisk->value("Name").toString(), "Job 1");
    EXPECT_EQ(onDisk->value("Duplex").toBool(), true);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(defaults.filePath()).constData(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(defaults.integerForKey("Resolution"), 300);
    EXPECT_TRUE(defaults.boolForKey("Duplex"));
    ASSERT_TRUE(defaults.removeObject("Name"));
    EXPECT_FALSE(defaults.objectForKey("Name").isValid());
    EXPECT_FALSE(PropertyList::readDictionary(defaults.filePath())->contains("Name"));
}

TEST(UserDefaults, RegisteredValuesAreFallbacksThatAreNeverWritten) {
    UserDefaults& defaults = UserDefaults::forIdentifier("test.register");
    defaults.registerDefaults({{"Mode", QString("Color")}, {"Res", 200}});
    EXPECT_EQ(defaults.stringForKey("Mode"), "Color");
    // "Res" now has both a registered value (200) and a stored one (600), and the stored one must
    // win; "Mode" stays registered only.
    ASSERT_TRUE(defaults.setObject("Res", 600));
    EXPECT_EQ(defaults.integerForKey("Res"), 600);
    const QVariantMap all = defaults.dictionaryRepresentation();
    EXPECT_EQ(all.value("Mode").toString(), "Color");
    EXPECT_EQ(all.value("Res").toLongLong(), 600);
    EXPECT_EQ(defaults.persistentDomain().keys(), QStringList{"Res"});
    EXPECT_FALSE(PropertyList::readDictionary(defaults.filePath())->contains("Mode"));
}

// A corrupt file reads as empty and is kept aside whole before anything can write over it;
// the next change makes a new file.
TEST(UserDefaults, CorruptFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    const QString path = UserDefaults::pathForIdentifier("test.corrupt");
    // The XML breaks off after the key "A", so the later lookup of "A" shows that nothing is
    // salvaged from a partial parse.
    const QByteArray junk("<?xml version=\"1.0\"?><plist><dict><key>A</key>");
    {
        // The inner scope closes the file, which flushes the bytes before the store looks at them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    // The damaged file has to exist before this identifier is first asked for, since a store may
    // go on answering from its cache.
    UserDefaults& defaults = UserDefaults::forIdentifier("test.corrupt");
    EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
    EXPECT_FALSE(defaults.objectForKey("A").isValid());
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(fileBytes(path + ".damaged"), junk);

    ASSERT_TRUE(defaults.setObject("B", 1));
    auto onDisk = PropertyList::readDictionary(path);
    ASSERT_TRUE(onDisk);
    // Comparing the whole map also rules out leftovers of the damaged file. Integers read back as
    // qint64, hence the cast.
    EXPECT_EQ(*onDisk, (QVariantMap{{"B", qint64(1)}}));
    EXPECT_EQ(fileBytes(path + ".damaged"), junk);
}

TEST(UserDefaults, SynchronizePicksUpChangesMadeByAnotherProcess) {
    UserDefaults& defaults = UserDefaults::forIdentifier("test.sync");
    ASSERT_TRUE(defaults.setObject("A", 1));
    // Replaces the file behind the store's back, as another process would.
    ASSERT_TRUE(PropertyList::writeDictionary(defaults.filePath(), {{"A", 2}, {"B", QString("x")}}));
    EXPECT_EQ(defaults.integerForKey("A"), 1);  // cached until synchronized
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.integerForKey("A"), 2);
    EXPECT_EQ(defaults.stringForKey("B"), "x");
}

TEST(UserDefaults, UnstorableValueIsRefusedAndNothingChanges) {
    UserDefaults& defaults = UserDefaults::forIdentifier("test.refuse");
    ASSERT_TRUE(defaults.setObject("A", 1));
    const QByteArray before = fileBytes(defaults.filePath());
    // An invalid QVariant has no property-list form, even nested in a list, so the write fails and
    // the key must not linger in memory either.
    EXPECT_FALSE(defaults.setObject("Bad", QVariantList{QVariant()}));
    EXPECT_FALSE(defaults.objectForKey("Bad").isValid());
    EXPECT_EQ(fileBytes(defaults.filePath()), before);
}

TEST(UserDefaults, TypedGettersConvertLikeTheirPlatformCounterparts) {
    UserDefaults& defaults = UserDefaults::forIdentifier("test.typed");
    ASSERT_TRUE(defaults.setPersistentDomain({{"S", QString("42")},
                                              {"Yes", QString("YES")},
                                              {"D", 2.75},
                                              {"L", QVariantList{QString("a"), QString("b")}},
                                              {"Mixed", QVariantList{QString("a"), 1}},
                                              {"Blob", QByteArray("xy")},
                                              {"Map", QVariantMap{{"k", 1}}}}));
    EXPECT_EQ(defaults.integerForKey("S"), 42);
    EXPECT_TRUE(defaults.boolForKey("Yes"));
    // The fraction is cut off, not rounded: 2.75 gives 2, not 3.
    EXPECT_EQ(defaults.integerForKey("D"), 2);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("D"), 2.75);
    EXPECT_EQ(defaults.stringArrayForKey("L"), (QStringList{"a", "b"}));
    // One item that is not a string empties the whole result; "a" is not returned alone.
    EXPECT_TRUE(defaults.stringArrayForKey("Mixed").isEmpty());
    EXPECT_EQ(defaults.dataForKey("Blob"), QByteArray("xy"));
    EXPECT_EQ(defaults.dictionaryForKey("Map").value("k").toInt(), 1);
    // Conversion is one-sided here: the string "42" reads as an integer, but the real 2.75 does
    // not read as a string.
    EXPECT_TRUE(defaults.stringForKey("D").isEmpty());
    EXPECT_EQ(defaults.integerForKey("Missing"), 0);
    EXPECT_FALSE(defaults.boolForKey("Map"));
}

}  // namespace
