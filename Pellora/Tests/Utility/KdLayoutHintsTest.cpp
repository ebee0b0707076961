// Layout hints after "$$" in interface titles: parsing and applying FNSZ, FRAM and TCWD.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include "KdLayoutHints.h"
#include "PelUtilsMethod.h"

namespace {

using Hint = KdLayoutHints::Hint;

// The text before "$$" is what the user sees and the rest is hints. hasHints reports the marker,
// even when nothing follows it.
TEST(KdLayoutHints, SplitTitle) {
    // The single "$" signs between the FRAM numbers belong to the value and must survive the
    // split.
    const auto t = KdLayoutHints::splitTitle(QStringLiteral("Name$$FNSZ:11,FRAM:20$40$120$22"));
    EXPECT_TRUE(t.hasHints);
    EXPECT_EQ(t.visible, QStringLiteral("Name"));
    EXPECT_EQ(t.hints, QStringLiteral("FNSZ:11,FRAM:20$40$120$22"));
    // One "$" is ordinary text, so prices in a title stay whole.
    const auto plain = KdLayoutHints::splitTitle(QStringLiteral("Cost $5"));
    EXPECT_FALSE(plain.hasHints);
    EXPECT_EQ(plain.visible, QStringLiteral("Cost $5"));
    const auto emptyHints = KdLayoutHints::splitTitle(QStringLiteral("Title$$"));
    EXPECT_TRUE(emptyHints.hasHints);
    EXPECT_EQ(emptyHints.visible, QStringLiteral("Title"));
}

// Commas separate the hints and a colon parts keyword from value. Values stay raw text here, so
// "20$40$120$22" is not yet split into numbers.
TEST(KdLayoutHints, Parse) {
    EXPECT_EQ(KdLayoutHints::parse(QStringLiteral("FNSZ:11,FRAM:20$40$120$22,TCWD:80")),
              (QList<Hint>{{QStringLiteral("FNSZ"), QStringLiteral("11")},
                           {QStringLiteral("FRAM"), QStringLiteral("20$40$120$22")},
                           {QStringLiteral("TCWD"), QStringLiteral("80")}}));
    // A part without ":" is skipped; unknown keywords are kept for the applier to ignore.
    EXPECT_EQ(KdLayoutHints::parse(QStringLiteral("junk,XXXX:1")), (QList<Hint>{{QStringLiteral("XXXX"), QStringLiteral("1")}}));
    EXPECT_TRUE(KdLayoutHints::parse(QString()).isEmpty());
}

// The values fill x, y, width and height from left to right; those not given keep the current
// frame's value. So "10$20" moves the frame and leaves its size at 30 by 40.
TEST(KdLayoutHints, FrameValuesReplaceInOrder) {
    const QRect current(1, 2, 30, 40);
    EXPECT_EQ(KdLayoutHints::applyFrame(current, QStringLiteral("10$20")), QRect(10, 20, 30, 40));
    EXPECT_EQ(KdLayoutHints::applyFrame(current, QStringLiteral("10$20$120$22")), QRect(10, 20, 120, 22));
    // Fractions are rounded, not cut: 5.6 becomes 6.
    EXPECT_EQ(KdLayoutHints::applyFrame(current, QStringLiteral("5.6")), QRect(6, 2, 30, 40));
    // Reading stops at the first character that is not part of the number, and text without a
    // leading number counts as 0.
    EXPECT_DOUBLE_EQ(KdLayoutHints::number(QStringLiteral("11.5pt")), 11.5);
    EXPECT_DOUBLE_EQ(KdLayoutHints::number(QStringLiteral("abc")), 0.0);
}

TEST(KdLayoutHintsApply, FontAndFrame) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Scan$$FNSZ:17,FRAM:10$20"), &window);
    // A known size shows that the two-value FRAM changes only the position: 80 by 24 remains.
    button->setGeometry(1, 2, 80, 24);
    PelUtilsMethod::AllViewLoad({&window});
    EXPECT_EQ(button->text(), QStringLiteral("Scan"));
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 17.0);
    EXPECT_EQ(button->geometry(), QRect(10, 20, 80, 24));
}

TEST(KdLayoutHintsApply, NestedLabelsAndUnknownHints) {
    QWidget window;
    auto* panel = new QWidget(&window);
    // The label is a grandchild of the window, so the walk must go deeper than direct children.
    // The unknown ZZZZ and the malformed "nonsense" must not stop FRAM from being applied.
    auto* label = new QLabel(QStringLiteral("Name$$FRAM:3$4$50$10,ZZZZ:9,nonsense"), panel);
    auto* plain = new QLabel(QStringLiteral("No hints"), panel);
    PelUtilsMethod::AllViewLoad({&window});
    EXPECT_EQ(label->text(), QStringLiteral("Name"));
    EXPECT_EQ(label->geometry(), QRect(3, 4, 50, 10));
    EXPECT_EQ(plain->text(), QStringLiteral("No hints"));
}

TEST(KdLayoutHintsApply, TableColumnWidthAndTabs) {
    QWidget window;
    auto* table = new QTableWidget(1, 2, &window);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Job$$TCWD:123")));
    table->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("Key$$TCWD:0")));
    // A width set beforehand makes it visible that the zero hint leaves the column alone while its
    // title is still stripped.
    table->setColumnWidth(1, 77);
    auto* tabs = new QTabWidget(&window);
    // A font size hint on a tab title changes the font of the whole tab bar, which its tabs share.
    tabs->addTab(new QWidget, QStringLiteral("General$$FNSZ:9"));
    PelUtilsMethod::AllViewLoad({&window});
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Job"));
    EXPECT_EQ(table->columnWidth(0), 123);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Key"));
    EXPECT_EQ(table->columnWidth(1), 77) << "TCWD:0 changes nothing";
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_DOUBLE_EQ(tabs->tabBar()->font().pointSizeF(), 9.0);
}

TEST(KdLayoutHintsApply, LocalizeUIElementDirectly) {
    QWidget widget;
    widget.setGeometry(5, 6, 70, 80);
    // This entry point takes hints that are already split off, without the "$$" marker.
    PelUtilsMethod::LocalizeUIElement(&widget, QStringLiteral("FRAM:10$20"));
    EXPECT_EQ(widget.geometry(), QRect(10, 20, 70, 80));
    // Empty hints and a null widget are both accepted and do nothing, so the frame below is
    // unchanged.
    PelUtilsMethod::LocalizeUIElement(&widget, QString());
    PelUtilsMethod::LocalizeUIElement(nullptr, QStringLiteral("FRAM:1$1"));
    EXPECT_EQ(widget.geometry(), QRect(10, 20, 70, 80));
}

}  // namespace
