/*
 * Writes property lists as XML and binary, reads them back, and feeds the reader damaged, hostile
 * or odd input. Values pass through toData and fromData in memory, and through the file functions
 * on paths under the temp folder. Failure shows as an empty byte array, an empty optional or
 * false, usually with an error text, so the tests check both the result and the message. The
 * binary builders produce structures that the writer would not, such as cycles and very deep
 * nesting. The stored-file tests also check where an unreadable file ends up.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <functional>
#include <limits>
#include <unistd.h>
#include <vector>
#include <sys/stat.h>

#include "Foundation/PropertyList.h"

using namespace kd;
using PropertyList::Format;

namespace {

// One value of each type the round trip covers, with empty containers and nesting. Integers are
// spelled qint64 because that is what the reader returns, and Big does not fit in 32 bits. Data
// starts with a zero byte, so its length of 4 is given explicitly. The date has whole seconds;
// fractions have a test of their own.
QVariantMap sample() {
    return QVariantMap{
        {"String", QString::fromUtf8("Pellora \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac")},
        {"Integer", qint64(-42)},
        {"Big", qint64(5000000000LL)},
        {"Real", 0.25},
        {"True", true},
        {"False", false},
        {"Date", QDateTime::fromString("2024-03-05T06:07:08Z", Qt::ISODate)},
        {"Data", QByteArray("\x00\x01\xfe\xff", 4)},
        {"List", QVariantList{qint64(1), QString("two"), QVariantList{}}},
        {"Dict", QVariantMap{{"Inner", QString("x")}, {"Empty", QVariantMap{}}}},
    };
}

// A binary property list from object bytes (one-byte references, object 0 on top).
QByteArray binaryPlist(const QList<QByteArray>& objects) {
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray& object : objects) {
        // Taken before the append, so it is where this object starts: the first is at 8, just
        // after the header. One byte per offset means the whole object area must stay below 256
        // bytes.
        offsets.append(static_cast<char>(out.size()));
        out.append(object);
    }
    const int tableOffset = out.size();
    out.append(offsets);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    // The trailer's numbers are big-endian, so a small value goes in the last byte of its field.
    // For the single object a1 00 the count is 1, the object sits at 8 and the table at 10. The
    // index of the top object stays zero.
    trailer[15] = static_cast<char>(objects.size());
    trailer[31] = static_cast<char>(tableOffset);
    return out + trailer;
}

// n arrays each holding the next; two-byte offsets and references.
QByteArray deepBinary(int n) {
    // Two-byte numbers are needed because 1000 objects cannot be told apart by one-byte
    // references. Each array but the last takes 3 bytes, so array i starts at 8 + 3i. For n = 1000
    // the table begins at 8 + 999 * 3 + 1 = 3006. Offsets must stay below 65536, which bounds n.
    QByteArray out("bplist00");
    QList<int> offsets;
    for (int i = 0; i < n; ++i) {
        offsets.append(out.size());
        if (i + 1 < n) {
            // An array of one element, followed by the index of the next array, high byte first.
            out.append('\xa1');
            out.append(static_cast<char>((i + 1) >> 8));
            out.append(static_cast<char>((i + 1) & 0xff));
        } else {
            // The innermost array is empty, which ends the chain without a reference past the last
            // object.
            out.append('\xa0');
        }
    }
    const int tableOffset = out.size();
    for (int offset : offsets) {
        out.append(static_cast<char>(offset >> 8));
        out.append(static_cast<char>(offset & 0xff));
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 2;
    trailer[14] = static_cast<char>(n >> 8);
    trailer[15] = static_cast<char>(n & 0xff);
    trailer[30] = static_cast<char>(tableOffset >> 8);
    trailer[31] = static_cast<char>(tableOffset & 0xff);
    return out + trailer;
}

// Reaching one object by two paths is no cycle; just an object that contains itself must be
// refused. Likewise a depth of 50 has to be accepted while the malformed cases refuse 1000, so the
// reader's nesting limit must lie between the two.
TEST(PropertyList, HandBuiltBinaryIsReadAndSharedObjectsAreFine) {
    // An array holding the same string twice.
    auto value = PropertyList::fromData(binaryPlist({QByteArray("\xa2\x01\x01", 3), QByteArray("\x52hi", 3)}));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toList(), (QVariantList{QString("hi"), QString("hi")}));
    auto shallow = PropertyList::fromData(deepBinary(50));
    EXPECT_TRUE(shallow);
}

// Carries the format as the test parameter, so one body checks both writers against the same
// sample.
class RoundTrip : public testing::TestWithParam<Format> {};

TEST_P(RoundTrip, EveryTypeComesBackAsItWent) {
    QString error;
    const QByteArray bytes = PropertyList::toData(sample(), GetParam(), &error);
    // An empty result is how toData reports failure, hence the error text in the message.
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    auto back = PropertyList::fromData(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const QVariantMap map = back->toMap();
    // QVariant equality compares numbers across types, so an int 3 would equal a qint64 3 here.
    // That is why the stored types are checked separately below.
    EXPECT_EQ(map, sample());
    // Types, not just values: integers read as qint64, real as double, date as QDateTime.
    EXPECT_EQ(map.value("Integer").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(map.value("Real").metaType().id(), QMetaType::Double);
    EXPECT_EQ(map.value("True").metaType().id(), QMetaType::Bool);
    EXPECT_EQ(map.value("Date").metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(map.value("Data").metaType().id(), QMetaType::QByteArray);
}

// The generator names the instances after their format, so a failure shows which writer it
// concerns.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::Values(Format::Xml, Format::Binary),
                         [](const auto& info) { return info.param == Format::Xml ? "Xml" : "Binary"; });

TEST(PropertyList, BinaryKeepsSubsecondDates) {
    // 123 ms past a whole second: a writer or reader that rounded to seconds would lose it.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC);
    auto back = PropertyList::fromData(PropertyList::toData(QVariantMap{{"D", when}}, Format::Binary));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value("D").toDateTime(), when);
}

// QVariantMap iterates in key order, so the output lists Count, Name, On whatever the order
// written here. The int 3 is written as an integer and the bool as an empty element.
TEST(PropertyList, GoldenXmlOfASmallDictionary) {
    const QByteArray xml = PropertyList::toData(QVariantMap{{"Name", QString("T20")}, {"Count", 3}, {"On", true}}, Format::Xml);
    // The prolog and document type come from the parser library; the body is ours to pin.
    ASSERT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist "));
    const QByteArray body = xml.mid(xml.indexOf("<plist version"));
    const QByteArray expected =
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "\t<key>Count</key>\n"
        "\t<integer>3</integer>\n"
        "\t<key>Name</key>\n"
        "\t<string>T20</string>\n"
        "\t<key>On</key>\n"
        "\t<true/>\n"
        "</dict>\n"
        "</plist>\n";
    EXPECT_EQ(body, expected);
}

// Unlike the writer's output, this has no document type and no white space between elements, and
// the reader must need neither. The data element is base64: AAEC stands for the three bytes 00 01
// 02.
TEST(PropertyList, ReadsHandWrittenXml) {
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>com.example.app</string>"
        "<key>Neg</key><integer>-7</integer>"
        "<key>Real</key><real>1.5</real>"
        "<key>Arr</key><array><string>a</string><false/></array>"
        "<key>Blob</key><data>AAEC</data>"
        "</dict></plist>";
    auto value = PropertyList::fromData(xml);
    ASSERT_TRUE(value);
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("CFBundleIdentifier").toString(), "com.example.app");
    EXPECT_EQ(map.value("Neg").toLongLong(), -7);
    EXPECT_DOUBLE_EQ(map.value("Real").toDouble(), 1.5);
    EXPECT_EQ(map.value("Arr").toList(), (QVariantList{QString("a"), false}));
    EXPECT_EQ(map.value("Blob").toByteArray(), QByteArray("\x00\x01\x02", 3));
}

TEST(PropertyList, MalformedInputIsAnErrorNotACrash) {
    // A valid file to cut down for the truncated cases. Dropping the last 10 bytes leaves 22 of
    // the 32 trailer bytes, so the object table can no longer be located.
    const QByteArray bplist = PropertyList::toData(sample(), Format::Binary);
    // Each case must give no value and an error text; name says which row failed. XML and binary
    // rows share the loop because fromData picks the format from the bytes. In the binary rows, a1
    // 00 is an array whose one element is itself, and a1 05 refers to object 5 where just object 0
    // exists.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("not a property list at all")},
        {"unclosed xml", QByteArray("<?xml version=\"1.0\"?><plist><dict><key>A</key><string>x")},
        {"key without value", QByteArray("<plist><dict><key>A</key></dict></plist>")},
        {"two keys in a row", QByteArray("<plist><dict><key>A</key><key>B</key></dict></plist>")},
        {"value without key", QByteArray("<plist><dict><string>A</string></dict></plist>")},
        {"key in an array", QByteArray("<plist><array><key>A</key></array></plist>")},
        {"NUL character reference", QByteArray("<plist><dict><key>a&#0;b</key><string>x</string></dict></plist>")},
        {"unknown element", QByteArray("<plist><dict><key>A</key><blob/></dict></plist>")},
        {"integer text", QByteArray("<plist><integer>abc</integer></plist>")},
        {"empty integer", QByteArray("<plist><integer></integer></plist>")},
        {"real text", QByteArray("<plist><real>1.2.3</real></plist>")},
        {"date text", QByteArray("<plist><date>garbage</date></plist>")},
        {"impossible date", QByteArray("<plist><date>2024-13-45T99:00:00Z</date></plist>")},
        {"data text", QByteArray("<plist><data>!!*</data></plist>")},
        {"element inside string", QByteArray("<plist><string>a<b/></string></plist>")},
        {"text inside true", QByteArray("<plist><true>yes</true></plist>")},
        {"two root values", QByteArray("<plist><string>a</string><string>b</string></plist>")},
        {"deep xml", QByteArray("<plist>") + QByteArray("<array>").repeated(1000) + QByteArray("</array>").repeated(1000) + "</plist>"},
        {"binary cycle", binaryPlist({QByteArray("\xa1\x00", 2)})},
        {"binary reference out of range", binaryPlist({QByteArray("\xa1\x05", 2)})},
        {"binary deep", deepBinary(1000)},
        {"binary header only", QByteArray("bplist00")},
        {"truncated binary", bplist.left(bplist.size() / 2)},
        {"binary with trailer cut", bplist.left(bplist.size() - 10)},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy the check.
        QString error;
        auto value = PropertyList::fromData(c.bytes, &error);
        EXPECT_FALSE(value) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// Changes one byte at a time, for each mask and each position, and reads the result. The masks
// range from a single low or high bit to inverting the whole byte, which reaches type markers,
// lengths, references, offsets and the trailer.
TEST(PropertyList, CorruptedBinaryBytesNeverCrash) {
    const QByteArray good = PropertyList::toData(sample(), Format::Binary);
    int rejected = 0;
    for (unsigned char mask : {0x01, 0x10, 0x5a, 0x80, 0xff}) {
        // Starts after the 8 header bytes, so the input is still recognised as binary and reaches
        // that reader.
        for (int i = 8; i < good.size(); ++i) {
            QByteArray bad = good;
            bad[i] = static_cast<char>(bad[i] ^ mask);
            // Must return, with or without a value; most flips must be caught.
            if (!PropertyList::fromData(bad)) ++rejected;
        }
    }
    // A flip inside string text can still leave a well-formed list, so no exact number of refusals
    // is expected.
    EXPECT_GT(rejected, 0);
    // A key holding a NUL is well-formed binary that the parser cannot take.
    QByteArray nulKey = PropertyList::toData(QVariantMap{{"AB", 1}}, Format::Binary);
    // The ASCII key is stored as plain bytes, so it can be found and patched in place to A
    // followed by a zero byte. The length stays the same and the rest of the file remains valid.
    // The assertion stops the test if the key is not found, as -1 would make the next write land
    // in the wrong place.
    const qsizetype at = nulKey.indexOf("AB");
    ASSERT_GT(at, 0);
    nulKey[at + 1] = '\0';
    QString error;
    EXPECT_FALSE(PropertyList::fromData(nulKey, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A value that cannot be written, even nested inside a list, gives empty output instead of a list
// with a gap. The largest quint64, 18446744073709551615, is above the qint64 maximum of
// 9223372036854775807, so it must be refused and not wrap to a negative number.
TEST(PropertyList, UnrepresentableValuesFailTheWholeWrite) {
    struct Case {
        const char* name;
        QVariant value;
    } cases[] = {
        {"invalid variant", QVariantMap{{"A", QVariant()}}},
        {"nested invalid", QVariantMap{{"A", QVariantList{QVariant()}}}},
        {"unsigned too large", QVariantMap{{"A", std::numeric_limits<quint64>::max()}}},
        {"string with NUL", QVariantMap{{"A", QString(QChar(0))}}},
        {"unsupported type", QVariantMap{{"A", QSize(1, 2)}}},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_TRUE(PropertyList::toData(c.value, Format::Xml, &error).isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(PropertyList, WriteFileIsPrivateAndReplacesWhole) {
    // The test creates neither prefs nor sub, so in a fresh temp folder the write has to make
    // both.
    const QString path = QDir::tempPath() + "/prefs/sub/file.plist";
    QString error;
    ASSERT_TRUE(PropertyList::writeDictionary(path, {{"A", 1}}, Format::Xml, &error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Writes another key in the other format over the first file. Finding just B afterwards shows
    // that the write replaces and does not merge, and the mode is checked again because a
    // replacement may be a new file.
    ASSERT_TRUE(PropertyList::writeDictionary(path, {{"B", 2}}, Format::Binary));
    auto back = PropertyList::readDictionary(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (QVariantMap{{"B", qint64(2)}}));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary files left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"file.plist"});
}

// XML cannot carry most control characters: a string or key holding one is refused as XML
// (the XML would not read back), and a file write keeps it in the binary form instead.
TEST(PropertyList, StringsXmlCannotCarryAreWrittenAsBinary) {
    const struct {
        const char* name;
        QVariantMap value;
    } cases[] = {
        {"control character in a key", {{QString("Ch\x10rs"), 1}}},
        {"control character in a nested string", {{"A", QVariantList{QString("x\x01y")}}}},
        {"U+FFFF", {{"A", QString(QChar(0xFFFF))}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // toData is strict and refuses, while writeDictionary below, asked for the same XML,
        // succeeds by falling back to binary. Callers of the file functions therefore cannot
        // assume the format they asked for.
        EXPECT_TRUE(PropertyList::toData(c.value, Format::Xml, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        const QString path = QDir::tempPath() + "/controls.plist";
        ASSERT_TRUE(PropertyList::writeDictionary(path, c.value, Format::Xml, &error)) << error.toStdString();
        // The reader is not told the format; it recognises the binary form under the same file
        // name.
        const auto back = PropertyList::readDictionary(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->firstKey(), c.value.firstKey());
    }
    // Tab, line feed and carriage return stay in XML.
    EXPECT_FALSE(PropertyList::toData(QVariantMap{{"A", QString("a\tb\nc")}}, Format::Xml).isEmpty());
}

TEST(PropertyList, FailedWriteLeavesTheOldFile) {
    const QString path = QDir::tempPath() + "/keep.plist";
    ASSERT_TRUE(PropertyList::writeDictionary(path, {{"A", 1}}));
    // The invalid variant makes encoding fail, and the earlier content must still be there: A
    // reads as 1 afterwards.
    EXPECT_FALSE(PropertyList::writeDictionary(path, {{"A", QVariant()}}));
    auto back = PropertyList::readDictionary(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("A").toInt(), 1);
}

TEST(PropertyList, ReadDictionaryRefusesOtherRoots) {
    const QString path = QDir::tempPath() + "/array.plist";
    // writeFile accepts a list as the root, so the file itself is valid and just its root type
    // makes readDictionary refuse it.
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantList{1, 2}));
    QString error;
    EXPECT_FALSE(PropertyList::readDictionary(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PropertyList::readDictionary(QDir::tempPath() + "/missing.plist"));
}

TEST(PropertyList, ArchiveIsABinaryPlistOfTheDictionary) {
    const QVariantMap dict{{"Res", 300}, {"Mode", QString("Gray")}, {"Sub", QVariantMap{{"K", true}}}};
    const QByteArray data = PropertyList::archive(dict);
    ASSERT_TRUE(data.startsWith("bplist00"));
    auto back = PropertyList::unarchive(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("Res").toInt(), 300);
    EXPECT_EQ(back->value("Sub").toMap().value("K").toBool(), true);

    // unarchive demands a dictionary root: empty input, junk and a well-formed binary list give no
    // value.
    EXPECT_FALSE(PropertyList::unarchive(QByteArray()));
    EXPECT_FALSE(PropertyList::unarchive("junk"));
    EXPECT_FALSE(PropertyList::unarchive(PropertyList::toData(QVariantList{1}, Format::Binary)));
}

// archiveObject and unarchiveObject lift the dictionary restriction of the pair above. An invalid
// variant archives to empty bytes, and empty bytes unarchive to nothing, so a failed archive
// cannot read back as a value.
TEST(PropertyList, ArchivedObjectsNeedNotBeDictionaries) {
    const QVariantList plugins{QVariantMap{{"Name", QString("Mail")}}, QString("Print")};
    auto back = PropertyList::unarchiveObject(PropertyList::archiveObject(plugins));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toList().value(1).toString(), "Print");
    EXPECT_EQ(back->toList().value(0).toMap().value("Name").toString(), "Mail");
    EXPECT_TRUE(PropertyList::archiveObject(QVariant()).isEmpty());
    EXPECT_FALSE(PropertyList::unarchiveObject(QByteArray()));
}

}  // namespace

namespace {

// ---- Stored files: only regular files of a sane size, the rest kept aside ---------------

// Something at a settings file's name that is no property-list file to read: each is
// refused at once, without waiting for a writer or reading what never ends.
struct NotAFile {
    const char* name;
    // Creates the odd thing at the given path, which must be free. The planters return void
    // because a failing ASSERT macro returns from the function it stands in; it ends the planter
    // and not the calling test.
    std::function<void(const QString& path)> plant;
    bool linkToNothing = false;
};

std::vector<NotAFile> notAFileCases() {
    return {
        {"a pipe without a writer", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a link to /dev/zero", [](const QString& p) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p).constData()), 0); }},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a file larger than any settings file",
         [](const QString& p) {
             // Sparse: its size is what counts, and nothing of it may be read.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The qint64 comes first so that the product is computed in 64 bits: 2 * 1024 * 1024
             // * 1024 is 2147483648, one more than a 32-bit int can hold.
             ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));
         }},
        {"a link to nothing", [](const QString& p) { ASSERT_EQ(::symlink("/nonexistent/prefs.plist", QFile::encodeName(p).constData()), 0); }, true},
    };
}

TEST(PropertyList, OnlyRegularFilesOfASaneSizeAreRead) {
    for (const NotAFile& c : notAFileCases()) {
        SCOPED_TRACE(c.name);
        const QString path = QDir::tempPath() + "/odd.plist";
        ::unlink(QFile::encodeName(path).constData());
        // unlink removes a pipe, link or file but not a folder, which this call handles. The name
        // has to be free, since mkfifo and symlink fail on an existing one.
        QDir(path).removeRecursively();
        c.plant(path);
        QString error;
        // A reader that simply opened the path would block on the pipe or never reach the end of
        // /dev/zero, so the kind of file has to be settled before reading.
        EXPECT_FALSE(PropertyList::readFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(PropertyList::readDictionary(path));
        ::unlink(QFile::encodeName(path).constData());
        QDir(path).removeRecursively();
    }
    // A regular file behind a link reads as usual.
    const QString real = QDir::tempPath() + "/real.plist", link = QDir::tempPath() + "/link.plist";
    ASSERT_TRUE(PropertyList::writeDictionary(real, {{"A", 1}}));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
    const auto back = PropertyList::readDictionary(link);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("A").toInt(), 1);
}

// A stored dictionary that does not read is moved aside whole, never deleted or left for
// the next write to replace; older damaged copies are kept too. What reads stays put.
TEST(PropertyList, DamagedStoredDictionariesAreKeptAside) {
    const QString path = QDir::tempPath() + "/stored.plist";
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>A</key>");
    // The file object closes at the end of the lambda, so the bytes are on the path before the
    // reader looks.
    auto writeGarbage = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(garbage);
    };
    // Returns empty bytes when the file cannot be opened, which never equals the garbage, so a
    // missing copy fails the comparison.
    auto bytes = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    QString keptAs;
    // A missing file is not damage: there is no value, and keptAs stays empty because nothing was
    // moved.
    EXPECT_FALSE(PropertyList::readStoredDictionary(path, &keptAs)) << "missing";
    EXPECT_TRUE(keptAs.isEmpty());

    writeGarbage();
    EXPECT_FALSE(PropertyList::readStoredDictionary(path, &keptAs));
    EXPECT_EQ(keptAs, path + ".damaged");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(bytes(path + ".damaged"), garbage);

    // The name .damaged is taken now, so the next copy gets .damaged.2 and the first must keep its
    // content.
    writeGarbage();
    EXPECT_FALSE(PropertyList::readStoredDictionary(path, &keptAs));
    EXPECT_EQ(keptAs, path + ".damaged.2");
    EXPECT_EQ(bytes(path + ".damaged"), garbage) << "the older copy is kept";

    // Well-formed, but a list: a wrong root type is set aside like unreadable bytes, under the
    // next number.
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantList{1}));
    EXPECT_FALSE(PropertyList::readStoredDictionary(path, &keptAs)) << "not a dictionary";
    EXPECT_EQ(keptAs, path + ".damaged.3");

    for (const NotAFile& c : notAFileCases()) {
        SCOPED_TRACE(c.name);
        const QString odd = QDir::tempPath() + "/odd-stored.plist";
        c.plant(odd);
        EXPECT_FALSE(PropertyList::readStoredDictionary(odd, &keptAs));
        // No number is expected because each pass removes its copy at the end; otherwise the
        // second case would become .damaged.2.
        EXPECT_EQ(keptAs, odd + ".damaged");
        QFileInfo aside(keptAs);
        // exists() follows links and is false for a link to nothing, so isSymLink() is needed to
        // see the link itself. The check that the old name is free uses both for the same reason.
        EXPECT_TRUE(aside.exists() || aside.isSymLink());
        EXPECT_FALSE(QFileInfo::exists(odd) || QFileInfo(odd).isSymLink());
        ::unlink(QFile::encodeName(keptAs).constData());
        QDir(keptAs).removeRecursively();
    }

    ASSERT_TRUE(PropertyList::writeDictionary(path, {{"A", 1}}));
    // keptAs still holds the last odd path here, so the empty check below shows that a successful
    // read clears it.
    const auto back = PropertyList::readStoredDictionary(path, &keptAs);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("A").toInt(), 1);
    EXPECT_TRUE(keptAs.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
}

}  // namespace
