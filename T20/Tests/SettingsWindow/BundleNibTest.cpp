// Loading .ui files with the class map, and the layout hints their titles carry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

#include "ui/BundleNib.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQUIClasses.h"

namespace {

// Builds one button element. The title is escaped because it lands inside XML, and the three
// strings go through a single arg call, so a percent sign followed by a digit in a title is not
// taken for a later placeholder.
QString Button(const QString& name, const QString& title, int tag) {
    return QStringLiteral(
               "<widget class=\"QPushButton\" name=\"%1\"><property name=\"text\"><string>%2</string></property>"
               "<property name=\"tag\" stdset=\"0\"><number>%3</number></property></widget>")
        .arg(name, title.toHtmlEscaped(), QString::number(tag));
}

// Wraps the given elements in a complete .ui document whose outer widget merely holds the windows.
// The custom widget section declares two class names that the tests expect to be mapped, and
// Unmapped, which has to load as its base class.
QString UiFile(const QString& windows) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>Test</class>"
               "<widget class=\"QWidget\" name=\"Test\">%1</widget><customwidgets>"
               "<customwidget><class>FWindow</class><extends>QWidget</extends></customwidget>"
               "<customwidget><class>FTextField</class><extends>QLineEdit</extends></customwidget>"
               "<customwidget><class>Unmapped</class><extends>QWidget</extends></customwidget>"
               "</customwidgets></ui>")
        .arg(windows);
}

class BundleNibTest : public ::testing::Test {
protected:
    // The counter gives each text its own file, nib1.ui, then nib2.ui and so on. The file is
    // closed, and so flushed, when the function returns, before a loader opens the path.
    QString Write(const QString& text) {
        const QString path = mDir.filePath(QStringLiteral("nib%1.ui").arg(++mCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // Loads the windows and keeps them for the test's lifetime.
    QList<QWidget*> Load(const QString& windows, ZQResourcePeeker peeker = &ResourcePeeker) {
        QList<QWidget*> loaded;
        EXPECT_NE(LoadNibFile(Write(UiFile(windows)), ZQUIClassMap(), peeker, &loaded), 0);
        // The fixture takes ownership of the loaded windows, so a test must not delete what it
        // gets back; the pointers stay valid until the fixture is destroyed.
        for (QWidget* w : loaded) mOwned.emplace_back(w);
        return loaded;
    }
    // Puts the content into a single FWindow. The result is null when nothing was loaded, which is
    // why the callers assert on it before they look up a tag.
    QWidget* LoadOne(const QString& content) {
        const QList<QWidget*> loaded =
            Load(QStringLiteral("<widget class=\"FWindow\" name=\"mWindow\">%1</widget>").arg(content));
        return loaded.isEmpty() ? nullptr : loaded.first();
    }

    QTemporaryDir mDir;
    int mCount = 0;
    std::vector<std::unique_ptr<QWidget>> mOwned;
};

// The peekers are free functions and have no fixture to write to, so they record into globals. A
// test that reads one has to clear it before loading.
int gPeekCount = 0;
void CountingPeeker(QObject*) { ++gPeekCount; }

QStringList gPeekOrder;
void RecordingPeeker(QObject* element) { gPeekOrder << element->objectName(); }

}  // namespace

TEST_F(BundleNibTest, ShortClassNamesBecomeTheModulesClassesOthersKeepTheirOwn) {
    const QList<QWidget*> loaded = Load(QStringLiteral(
        "<widget class=\"FWindow\" name=\"mWindow\">"
        "<widget class=\"FTextField\" name=\"field\"><property name=\"tag\" stdset=\"0\"><number>3</number>"
        "</property></widget>"
        "<widget class=\"Unmapped\" name=\"other\"/>%1</widget>"
        "<widget class=\"QWidget\" name=\"mScanPanel\"/>")
                                            .arg(Button(QStringLiteral("plain"), QStringLiteral("Go"), 4)));
    // The outer Test widget is not handed back: its two direct children arrive as separate
    // windows, in file order.
    ASSERT_EQ(loaded.size(), 2);
    QWidget* window = loaded.at(0);
    EXPECT_EQ(window->objectName(), QStringLiteral("mWindow"));
    EXPECT_TRUE(window->isWindow());
    EXPECT_NE(dynamic_cast<ComKestoElectronicsT20FWindow*>(window), nullptr);
    EXPECT_EQ(ZQRuntimeClassName(window), QStringLiteral("ComKestoElectronicsT20FWindow"));
    EXPECT_NE(dynamic_cast<ComKestoElectronicsT20FTextField*>(ViewWithTag(window, 3)), nullptr);

    auto* plain = qobject_cast<QPushButton*>(ViewWithTag(window, 4));
    ASSERT_NE(plain, nullptr);
    // An empty runtime name marks a widget whose class was not replaced through the map, whether
    // it is a Qt class or a declared one without an entry.
    EXPECT_TRUE(ZQRuntimeClassName(plain).isEmpty());
    QWidget* other = window->findChild<QWidget*>(QStringLiteral("other"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(ZQRuntimeClassName(other).isEmpty());

    EXPECT_EQ(loaded.at(1)->objectName(), QStringLiteral("mScanPanel"));
    EXPECT_TRUE(loaded.at(1)->isWindow());
}

// One title as written in the file and what must be left of it. In "Stop$$FRAM:1 2 3 4,FNSZ:9" the
// text before the two dollar signs stays visible, and of the two comma-separated hints FNSZ sets 9
// points.
struct HintCase {
    const char* name;
    const char* title;
    const char* visible;
    double pointSize;  // 0: the font stays as it was
};

class LayoutHints : public BundleNibTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(LayoutHints, TitleLosesItsHintsAndFontSizeApplies) {
    QWidget* window = LoadOne(Button(QStringLiteral("b"), QString::fromUtf8(GetParam().title), 1));
    ASSERT_NE(window, nullptr);
    auto* button = qobject_cast<QPushButton*>(ViewWithTag(window, 1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(GetParam().visible));
    // A button made here supplies the default font to compare with, so the expectation follows the
    // platform the test runs on. A point size of 0 in the case selects this default.
    const QFont before = QPushButton().font();
    EXPECT_EQ(button->font().family(), before.family());
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), GetParam().pointSize > 0 ? GetParam().pointSize : before.pointSizeF());
}

// The cases cover an empty hint list, a key without a value, a repeated key, where 12.5 replaces
// the earlier 9, and single dollar signs, which do not start a hint list. The lambda makes the
// case name part of the test name.
INSTANTIATE_TEST_SUITE_P(
    BundleNib, LayoutHints,
    ::testing::Values(HintCase{"fontSize", "Scan$$FNSZ:11", "Scan", 11},
                      HintCase{"emptyHintList", "Scan$$", "Scan", 0},
                      HintCase{"keyWithoutValue", "Scan$$FNSZ", "Scan", 0},
                      HintCase{"hintsOnly", "$$FNSZ:10", "", 10},
                      HintCase{"frameHintIgnored", "Stop$$FRAM:1 2 3 4,FNSZ:9", "Stop", 9},
                      HintCase{"laterSizeWins", "Stop$$FNSZ:9,FNSZ:12.5", "Stop", 12.5},
                      HintCase{"noSeparator", "Text FNSZ:11 $ $", "Text FNSZ:11 $ $", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The hint stands in the first tab's title alone, yet the size is checked on the tab widget
// itself; the second title has no hint and must come through unchanged.
TEST_F(BundleNibTest, TabLabelHintSetsTheWholeTabViewsFont) {
    QWidget* window = LoadOne(QStringLiteral(
        "<widget class=\"QTabWidget\" name=\"tabs\"><property name=\"tag\" stdset=\"0\"><number>50</number></property>"
        "<widget class=\"QWidget\" name=\"simple\"><attribute name=\"title\"><string>Simple$$FNSZ:13</string>"
        "</attribute></widget>"
        "<widget class=\"QWidget\" name=\"advanced\"><attribute name=\"title\"><string>Advanced</string>"
        "</attribute></widget></widget>"));
    ASSERT_NE(window, nullptr);
    auto* tabs = qobject_cast<QTabWidget*>(ViewWithTag(window, 50));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Simple"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Advanced"));
    EXPECT_DOUBLE_EQ(tabs->font().pointSizeF(), 13.0);
}

// The file asks for a step of 25, so reading back 1 shows that loading overrides the stored value.
TEST_F(BundleNibTest, EverySliderStepsByOne) {
    QWidget* window = LoadOne(QStringLiteral(
        "<widget class=\"QSlider\" name=\"s\"><property name=\"singleStep\"><number>25</number></property>"
        "<property name=\"tag\" stdset=\"0\"><number>7</number></property></widget>"));
    ASSERT_NE(window, nullptr);
    auto* slider = qobject_cast<QSlider*>(ViewWithTag(window, 7));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->singleStep(), 1);
}

TEST_F(BundleNibTest, PeekerVisitsChildrenBeforeTheirParent) {
    gPeekOrder.clear();
    Load(QStringLiteral("<widget class=\"FWindow\" name=\"w\"><widget class=\"QWidget\" name=\"box\">"
                        "<widget class=\"QLabel\" name=\"leaf\"/></widget></widget>"),
         &RecordingPeeker);
    // The leaf comes first and the window last, so a peeker that handles a container can rely on
    // its children having been visited already.
    EXPECT_EQ(gPeekOrder, (QStringList{QStringLiteral("leaf"), QStringLiteral("box"), QStringLiteral("w")}));
}

// Tries an absent file, a file that is not XML and an unknown nib name. The three calls share one
// list and one counter, so a stray widget or peeker call from one of them shows at the end.
TEST_F(BundleNibTest, MissingOrBrokenFileGivesZeroAndCallsNoPeeker) {
    gPeekCount = 0;
    QList<QWidget*> loaded;
    EXPECT_EQ(LoadNibFile(mDir.filePath(QStringLiteral("absent.ui")), ZQUIClassMap(), &CountingPeeker, &loaded), 0);
    EXPECT_EQ(LoadNibFile(Write(QStringLiteral("not a ui file")), ZQUIClassMap(), &CountingPeeker, &loaded), 0);
    EXPECT_EQ(LoadBundleNib(QStringLiteral("NoSuchNib"), ZQUIClassMap(), &CountingPeeker, &loaded), 0);
    EXPECT_EQ(gPeekCount, 0);
    EXPECT_TRUE(loaded.isEmpty());
}

TEST(BundleNib, ClassMapPrefixesEveryShortName) {
    const ZQClassMap map = ZQUIClassMap();
    // The count is fixed, so adding or removing a mapped class means changing this number too.
    EXPECT_EQ(map.size(), 11);
    EXPECT_EQ(map.value(QStringLiteral("FWindow")), QStringLiteral("ComKestoElectronicsT20FWindow"));
    EXPECT_EQ(map.value(QStringLiteral("KFScrollableView")), QStringLiteral("ComKestoElectronicsT20KFScrollableView"));
    EXPECT_FALSE(map.contains(QStringLiteral("NSButton")));
}

// Goes through the answers in steps on one view: no children, a focusable grandchild, then a
// focusable direct child. The widgets belong to the view on the stack and are deleted with it. A
// null view has to answer false.
TEST(BundleNib, FullKeyboardAccessNeedsAFocusableDirectChild) {
    QWidget view;
    EXPECT_FALSE(IsFullKeyboardAccessInView(&view));
    auto* box = new QWidget(&view);
    new QPushButton(box);  // focusable, but not a direct child
    EXPECT_FALSE(IsFullKeyboardAccessInView(&view));
    new QPushButton(&view);
    EXPECT_TRUE(IsFullKeyboardAccessInView(&view));
    EXPECT_FALSE(IsFullKeyboardAccessInView(nullptr));
}
