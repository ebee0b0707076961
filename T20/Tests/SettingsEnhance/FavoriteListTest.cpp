// The favourite list of the preferences file as the pop-up and the panel see it.
#include <gtest/gtest.h>

#include <QSet>
#include <QVariantMap>

#include "ui/ZQFavoriteList.h"

namespace {

// Checks the helpers behind the favourite pop-up and panel without a window or a preferences file:
// filtering stored entries by version, cleaning a typed name, finding a name's row and making an
// unused name.
QVariantMap Entry(const QString& name, const QVariant& version) {
    return {{"Name", name}, {"DataVersion", version}, {"Data", QByteArray(4, 'x')}};
}

TEST(FavoriteList, OnlyEntriesOfTheCurrentVersionAreOffered) {
    // Version 1 counts as int or qint64 but not as the string "1". Entries that are not maps are
    // dropped, and the order is kept.
    const QVariantList stored{Entry("A", 1), Entry("Old", 0), Entry("B", qint64(1)), Entry("Text", QString("1")),
                              QVariant(QString("not a dictionary")), Entry("C", 2)};
    const QVariantList current = ZQFavoritesOfVersion(stored, 1);
    ASSERT_EQ(current.size(), 2);
    EXPECT_EQ(current[0].toMap().value("Name").toString(), "A");
    EXPECT_EQ(current[1].toMap().value("Name").toString(), "B");
    EXPECT_TRUE(ZQFavoritesOfVersion(QVariant(), 1).isEmpty());
    EXPECT_TRUE(ZQFavoritesOfVersion(QVariant(QString("junk")), 1).isEmpty());
}

TEST(FavoriteList, TypedNamesAreTrimmedAndCutTo32Characters) {
    EXPECT_EQ(ZQCleanFavoriteName("  Office \t"), "Office");
    EXPECT_EQ(ZQCleanFavoriteName(QString(40, 'x')), QString(32, 'x'));
    EXPECT_EQ(ZQCleanFavoriteName("   "), "");
}

TEST(FavoriteList, IndexSkipsTheFixedFirstRow) {
    const QVariantList working{QVariantMap{{"Name", "Full Auto"}}, Entry("A", 1), Entry("B", 1)};
    EXPECT_EQ(ZQFavoriteIndexOf(working, "B"), 2);
    // Row 0 is never matched, even by its own name, and case matters.
    EXPECT_EQ(ZQFavoriteIndexOf(working, "Full Auto"), -1);
    EXPECT_EQ(ZQFavoriteIndexOf(working, "b"), -1);
}

TEST(FavoriteList, UntitledNameCountsUpFromTwo) {
    QSet<QString> taken;
    // The lambda sees later additions to the set. With the plain name, -2 and -3 taken, -4 comes
    // next.
    auto isTaken = [&taken](const QString& name) { return taken.contains(name); };
    EXPECT_EQ(ZQUntitledName("Favorite", isTaken), "Favorite");
    taken << "Favorite";
    EXPECT_EQ(ZQUntitledName("Favorite", isTaken), "Favorite-2");
    taken << "Favorite-2" << "Favorite-3";
    EXPECT_EQ(ZQUntitledName("Favorite", isTaken), "Favorite-4");
}

}  // namespace
