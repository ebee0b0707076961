// A free scan as a person makes it at the desktop: three sheets scanned, one page turned, one
// deleted and one moved in the preview, then Finish and Save. The file on the disk holds the
// pages in the view's order and turn, under the name the confirm view showed, and the
// finished window says where it went.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QTime>

#include <algorithm>

#include "DesktopJourney.h"
#include "PageText.h"

using namespace desktop;
using acceptance::SampleSheet;

namespace {

constexpr int kRenderDpi = 100;

enum PreviewTag : int {
    kTagRotateRight = 6004,
    kTagDeletePage = 6006,
    kTagFinish = 6009,
};
constexpr int kTagFreeFileName = 5007;

// The page turned by quarter turns clockwise.
acceptance::Page Turned(const acceptance::Page& page, int quarterTurns)
{
    acceptance::Page out = page;
    for (int turn = 0; turn < ((quarterTurns % 4) + 4) % 4; ++turn) {
        acceptance::Page next;
        next.kind = out.kind;
        next.width = out.height;
        next.height = out.width;
        next.rgb.resize(out.rgb.size());
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                // (x, y) goes to (height - 1 - y, x).
                const size_t from = (size_t(y) * size_t(out.width) + size_t(x)) * 3;
                const size_t to = (size_t(x) * size_t(next.width) + size_t(next.width - 1 - y)) * 3;
                std::copy_n(out.rgb.begin() + ptrdiff_t(from), 3, next.rgb.begin() + ptrdiff_t(to));
            }
        }
        out = std::move(next);
    }
    return out;
}

// The share of a sample side's words read on a page.
double WordsRead(const acceptance::Page& page, const char* sample)
{
    return acceptance::WordsFound(acceptance::SampleWords(QLatin1String(sample), "front"),
                                  acceptance::OcrText(page, kRenderDpi));
}

// The thumbnails of the preview strip, left to right.
std::vector<QJsonObject> Thumbnails(const WidgetMap& map)
{
    std::vector<QJsonObject> views = map.ofClass(QStringLiteral("KdPreviewThumbnailView"));
    std::sort(views.begin(), views.end(),
              [](const QJsonObject& a, const QJsonObject& b) { return RectOf(a).x() < RectOf(b).x(); });
    return views;
}

using FreeScanJourney = DesktopJourney;

TEST_F(FreeScanJourney, AFreeScanArrangedInThePreviewIsSavedInTheViewsOrderAndTurnUnderTheNameShown)
{
    ForgetPelloraSettings();
    PelloraAtDesk pel(*desk);
    // Three sheets, fronts only: an A4 letter, an A4 report, a US Letter memo.
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("a4-letter"), false),
                                 SampleSheet(QStringLiteral("a4-report"), false),
                                 SampleSheet(QStringLiteral("letter-memo"), false)},
                                &error))
        << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(SelectJob(pel, QStringLiteral("Free Scan")));
    ASSERT_TRUE(pel.clickTag(kTagStart));
    // The scan ends in the preview with a thumbnail a page.
    ASSERT_TRUE(pel.waitForMap(
        [](const WidgetMap& map) {
            const auto finish = map.tagged(kTagFinish);
            return Thumbnails(map).size() == 3 && finish && finish->value(QStringLiteral("enabled")).toBool();
        },
        300.0))
        << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    // The letter turned a quarter clockwise, the report deleted, the memo moved first.
    pel.desk().click(CentreOf(Thumbnails(pel.map())[0]));
    ASSERT_TRUE(pel.clickTag(kTagRotateRight));
    pel.desk().click(CentreOf(Thumbnails(pel.map())[1]));
    ASSERT_TRUE(pel.clickTag(kTagDeletePage));
    ASSERT_TRUE(pel.waitForMap([](const WidgetMap& map) { return Thumbnails(map).size() == 2; }, 30.0));
    {
        const std::vector<QJsonObject> strip = Thumbnails(pel.map());
        pel.desk().drag(CentreOf(strip[1]), RectOf(strip[0]).topLeft() + QPoint(4, RectOf(strip[0]).height() / 2));
    }
    ASSERT_TRUE(pel.clickTag(kTagFinish));

    // The confirm view shows the file's name; the person reads it and saves a moment later.
    std::optional<QJsonObject> nameField;
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            nameField = map.tagged(kTagFreeFileName);
            const auto save = map.tagged(kTagConfirmExecute);
            return nameField && save && save->value(QStringLiteral("enabled")).toBool();
        },
        60.0));
    const QString shown = nameField->value(QStringLiteral("text")).toString();
    ASSERT_FALSE(shown.isEmpty());
    const int secondShown = QTime::currentTime().second();
    WaitFor([&] { return QTime::currentTime().second() != secondShown; }, 5.0);
    EXPECT_EQ(pel.windowFaults(), QStringList{});
    const std::optional<QJsonObject> saveButton = pel.control(kTagConfirmExecute);
    ASSERT_TRUE(saveButton) << pel.describe();
    const QRect save = RectOf(saveButton->value(QStringLiteral("seen")).toObject());
    ASSERT_GE(save.width(), 40) << "the Save button is clipped";
    ASSERT_TRUE(pel.clickTag(kTagConfirmExecute));
    ASSERT_TRUE(pel.waitForMap(
        [](const WidgetMap& map) {
            const auto back = map.tagged(kTagProcBackToMain);
            return back && back->value(QStringLiteral("enabled")).toBool();
        },
        300.0))
        << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    // The finished window says where the file went; it is there under the name shown.
    QString written;
    for (const QJsonValue& w : pel.map().windows()) {
        for (const QJsonValue& c : w.toObject().value(QStringLiteral("widgets")).toArray()) {
            if (c.toObject().value(QStringLiteral("tag")).toInt() == 7001)
                written = c.toObject().value(QStringLiteral("text")).toString();
        }
    }
    ASSERT_FALSE(written.isEmpty()) << "the finished window does not say where the file went";
    EXPECT_EQ(QFileInfo(written).fileName(), shown);
    ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();

    std::string failure;
    const std::vector<acceptance::Page> pages = acceptance::RenderPdf(written.toStdString(), kRenderDpi, &failure);
    ASSERT_EQ(pages.size(), 2u) << failure;
    // First the memo, upright; then the letter lying on its side, readable once turned back.
    EXPECT_LT(pages[0].width, pages[0].height);
    EXPECT_GE(WordsRead(pages[0], "letter-memo"), 0.6);
    EXPECT_GT(pages[1].width, pages[1].height);
    EXPECT_GE(WordsRead(Turned(pages[1], -1), "a4-letter"), 0.6);
}

}  // namespace
