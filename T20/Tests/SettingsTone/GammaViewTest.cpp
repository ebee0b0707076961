// The gamma curve view: its tables, the gamma and the curve the user drags with the mouse,
// the notification of each edit, and the colour-ramp bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <array>
#include <optional>
#include <vector>

#include "Foundation/NotificationCenter.h"
#include "ui/ZQGammaCurveView.h"

namespace {

// Records the curve-edit notifications: the gamma, or nothing in curve mode.
class EditRecorder {
public:
    EditRecorder() {
        kd::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kZQGammaViewCurveEditNotification), [this](kd::Notification& n) {
                const auto* object = static_cast<const QVariant*>(n.object);
                posts.push_back(object != nullptr ? std::optional<float>(object->toFloat()) : std::nullopt);
            });
    }
    ~EditRecorder() { kd::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::optional<float>> posts;
};

// A 258 x 258 view: the plot is 256 x 256 from (1, 1), so x - 1 is the input index and
// 256 - y the output level.
class GammaView : public ::testing::Test {
protected:
    void SetUp() override { view.resize(258, 258); }

    void press(QPoint p) { QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, p); }
    void drag(QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    void release(QPoint p) { QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, p); }
    std::array<uint8_t, 256> table(int channel, int method) const {
        std::array<uint8_t, 256> t{};
        view.gammaTable(t.data(), channel, method);
        return t;
    }

    ComKestoElectronicsT20ZQGammaCurveView view;
};

bool IsIdentity(const std::array<uint8_t, 256>& t) {
    for (int i = 0; i < 256; ++i)
        if (t[size_t(i)] != i) return false;
    return true;
}

}  // namespace

TEST_F(GammaView, StartsWithIdentityTablesGammaOneAndGammaValueMode) {
    for (int c = 0; c < kZQGammaChannelCount; ++c) {
        EXPECT_TRUE(IsIdentity(table(c, 0))) << c;
        EXPECT_TRUE(IsIdentity(table(c, 1))) << c;
        EXPECT_EQ(view.gammaWithChannel(c), 1.0f);
    }
    EXPECT_EQ(view.inputMethod(), kZQGammaMethodValue);
    EXPECT_EQ(view.activeChannel(), 0);
    EXPECT_TRUE(view.isEnabled());
}

TEST_F(GammaView, SettingAGammaRecomputesOnlyThatChannelsGammaTable) {
    view.setGamma(2.0f, 3);
    EXPECT_EQ(view.gammaWithChannel(3), 2.0f);
    EXPECT_EQ(table(3, 0)[64], 127);
    EXPECT_EQ(table(3, 0)[128], 180);
    EXPECT_TRUE(IsIdentity(table(3, 1)));
    EXPECT_TRUE(IsIdentity(table(2, 0)));

    std::array<uint8_t, 256> flat{};
    flat.fill(9);
    view.setGammaTable(flat.data(), 6, 1);
    EXPECT_EQ(table(6, 1), flat);
    EXPECT_TRUE(IsIdentity(table(6, 0)));
}

TEST_F(GammaView, DraggingInGammaValueModePostsTheGammaOfThePointer) {
    EditRecorder recorder;
    press({65, 128});  // in 64, out 128
    drag({65, 128});   // same point: not a move
    drag({-20, 100});  // beyond the left edge: in 0
    drag({200, 300});  // below the plot: out 0
    release({200, 300});
    ASSERT_EQ(recorder.posts.size(), 3u);
    ASSERT_TRUE(recorder.posts[0].has_value());
    EXPECT_NEAR(*recorder.posts[0], 2.0057f, 0.0001f);
    EXPECT_EQ(*recorder.posts[1], 5.0f);
    EXPECT_EQ(*recorder.posts[2], 0.2f);
    // The palette applies the gamma; the view's own tables stay.
    EXPECT_TRUE(IsIdentity(table(0, 0)));
    EXPECT_EQ(view.gammaWithChannel(0), 1.0f);
}

TEST_F(GammaView, APressWithoutADragStillPostsOnceAndWritesNothing) {
    view.setInputMethod(kZQGammaMethodCurve);
    EditRecorder recorder;
    press({100, 50});
    release({100, 50});
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_FALSE(recorder.posts[0].has_value());
    EXPECT_TRUE(IsIdentity(table(0, 1)));
}

TEST_F(GammaView, ADragOverTheWholeWidthRewritesTheCurveUpToTheLastEntry) {
    view.setActiveChannel(5);
    view.setInputMethod(kZQGammaMethodCurve);
    EditRecorder recorder;
    press({0, 300});   // bottom left: index 0, level 0
    drag({400, -10});  // top right: index 256, level 256
    release({400, -10});
    EXPECT_EQ(recorder.posts.size(), 2u);
    const auto t = table(5, 1);
    // level k * 256 / 257 for entry k: a straight rise that never passes 255.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[128], 127);
    EXPECT_EQ(t[255], 254);
    EXPECT_TRUE(IsIdentity(table(4, 1)));
    EXPECT_TRUE(IsIdentity(table(5, 0)));
}

TEST_F(GammaView, ADragFromRightToLeftDrawsFromTheLeftPoint) {
    view.setInputMethod(kZQGammaMethodCurve);
    press({101, 56});  // index 100, level 200
    drag({51, 206});   // index 50, level 50
    release({51, 206});
    const auto t = table(0, 1);
    // From index 50 at level 50 rising by 150 over 51 entries; index 100 is not written.
    EXPECT_EQ(t[50], 50);
    EXPECT_EQ(t[51], 50 + 150 / 51);
    EXPECT_EQ(t[99], 50 + 49 * 150 / 51);
    EXPECT_EQ(t[100], 100);
    EXPECT_EQ(t[49], 49);
}

TEST_F(GammaView, DisabledViewIgnoresPressesAndShowsTheIdentityLine) {
    std::array<uint8_t, 256> zeros{};
    view.setGammaTable(zeros.data(), 0, 0);
    view.setEnabled(false);
    EditRecorder recorder;
    press({65, 128});
    release({65, 128});
    EXPECT_TRUE(recorder.posts.empty());

    // Entry 100 of the identity is drawn at (1 + 100, 257 - 100); the zero table would be
    // drawn on the bottom row instead.
    const QImage disabled = view.grab().toImage();
    EXPECT_EQ(disabled.pixelColor(101, 157), QColor(64, 64, 64));
    view.setEnabled(true);
    const QImage enabled = view.grab().toImage();
    EXPECT_NE(enabled.pixelColor(101, 157), QColor(64, 64, 64));
}

TEST_F(GammaView, BarsTakeTheActiveChannelsColourAndAFrame) {
    view.setActiveChannel(5);  // back red
    const QImage bar = view.createGammaCurveBarWithSize(QSize(258, 16), true);
    ASSERT_EQ(bar.size(), QSize(258, 16));
    const QColor middle = bar.pixelColor(200, 8);
    EXPECT_GT(middle.red(), 100);
    EXPECT_EQ(middle.green(), 0);
    EXPECT_EQ(middle.blue(), 0);
    EXPECT_EQ(bar.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(bar.pixelColor(257, 15), QColor(Qt::black));

    // Through a table of zeros the ramp is black all along.
    std::array<uint8_t, 256> zeros{};
    view.setGammaTable(zeros.data(), 5, 0);
    const QImage dark = view.createGammaCurveBarWithSize(QSize(258, 16), false);
    EXPECT_EQ(dark.pixelColor(200, 8).red(), 0);
}
