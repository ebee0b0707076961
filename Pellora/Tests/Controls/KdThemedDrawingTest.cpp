// The controls draw through the theme engine: with solid-colour theme images the pixels
// show which parts a control chose and at what opacity.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTextCharFormat>

#include "KdMenuView.h"
#include "KdScroller.h"
#include "KdTextCells.h"
#include "KdTextField.h"
#include "KdUI.h"

namespace {

// The middle and the end pieces of a control have different colours, so one pixel tells which
// piece was drawn there. The left and right ends share a colour.
const QHash<QString, QColor>& solidParts() {
    static const QHash<QString, QColor> parts{
        {"control_grey_left", QColor(200, 0, 0)},   {"control_grey_mid", QColor(0, 200, 0)},
        {"control_grey_right", QColor(200, 0, 0)},  {"control_black_left", QColor(0, 0, 200)},
        {"control_black_mid", QColor(200, 200, 0)}, {"control_black_right", QColor(0, 0, 200)},
        {"textinput_gray_selected_left", QColor(10, 10, 10)},
        {"textinput_gray_selected_mid", QColor(0, 120, 240)},
        {"textinput_gray_selected_right", QColor(10, 10, 10)},
        {"left_column_blue_selected", QColor(240, 0, 240)},
    };
    return parts;
}

// Replaces the theme's image lookup with solid colours and renders widgets into an image, so that
// tests can read single pixels. The lookup and both themes are static state of KdUI and outlast a
// test, which is why SetUp and TearDown both put them into a known state.
class ThemedDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        KdUI::setImageLookup([](const QString& name) {
            const auto it = solidParts().constFind(name);
            // A name outside the table gives a null image, so a control that asks for an
            // unexpected part does not show one of the expected colours.
            if (it == solidParts().cend()) return QImage();
            QImage image(8, 26, QImage::Format_ARGB32_Premultiplied);
            image.fill(*it);
            return image;
        });
        KdUI::setBackgroundTheme(0, false);
        KdUI::setItemTheme(1, false);
    }
    void TearDown() override {
        KdUI::setImageLookup({});
        KdUI::setBackgroundTheme(0, false);
        KdUI::setItemTheme(1, false);
    }
    // The image starts transparent and DrawChildren is passed without DrawWindowBackground, so Qt
    // does not fill in the widget's background. A pixel with alpha 0 therefore means that the
    // control drew nothing there.
    static QImage render(QWidget& widget) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    static QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
};

}  // namespace

TEST_F(ThemedDrawing, PopUpButtonDrawsItsKindAndFadesWhenDisabled) {
    KdPopUpButton popUp;
    popUp.resize(120, 26);
    EXPECT_EQ(centre(render(popUp)), QColor(0, 200, 0)) << "grey control middle";
    // Two pixels from the left edge is still inside the end piece, while the centre at (60, 13)
    // lies in the stretched middle.
    EXPECT_EQ(render(popUp).pixelColor(2, 13), QColor(200, 0, 0)) << "grey left end";

    popUp.cell().setControlKind(256);
    EXPECT_EQ(centre(render(popUp)), QColor(200, 200, 0)) << "black control middle";

    popUp.setEnabled(false);
    const QColor faded = centre(render(popUp));
    // Drawing at 0.3 opacity leaves 0.3 × 255 = 76.5 as alpha. The tolerance of 2 absorbs
    // rounding.
    EXPECT_NEAR(faded.alpha(), 77, 2);
}

TEST_F(ThemedDrawing, EditableFieldDrawsItsTextInputBackgroundReadOnlyDrawsNone) {
    KD_FTextField field;
    field.resize(120, 26);
    field.setCell(std::make_unique<KdTextFieldCell>(KdTextFieldCell::controlKindFromTag(13 << 16)));
    // The kind is the tag's third byte times 256, so 13 becomes 3328.
    EXPECT_EQ(static_cast<KdTextFieldCell*>(field.cell())->textControlKind(), 3328);
    EXPECT_EQ(centre(render(field)), QColor(0, 120, 240));
    // The text area loses 10 pixels at the left and right and 4 at the top, and reaches down to
    // the bottom edge: 120 - 20 = 100 wide and 26 - 4 = 22 high.
    EXPECT_EQ(field.cell()->textRect(QRect(0, 0, 120, 26)), QRect(10, 4, 100, 22));

    field.setReadOnly(true);
    EXPECT_EQ(centre(render(field)).alpha(), 0);
}

TEST_F(ThemedDrawing, StaticKindComesFromTheTag) {
    // Only bits 16 to 23 of the tag count: 16 × 256 gives 4096 whatever the low 16 bits hold, and
    // a tag with just its top byte set gives 0.
    EXPECT_EQ(KdTextFieldCell::controlKindFromTag(16 << 16 | 0x1234), 4096);
    EXPECT_EQ(KdTextFieldCell::controlKindFromTag(0x7F000000), 0);
}

TEST_F(ThemedDrawing, DropDownRowsAre25HighAndHighlightThroughTheTheme) {
    KdComboBoxTextCell cell;
    QStandardItemModel model(1, 1);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 25);
    EXPECT_EQ(cell.sizeHint(option, model.index(0, 0)).height(), 25);

    QImage image(100, 25, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    option.state = QStyle::State_Selected;
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixel is read.
        QPainter painter(&image);
        cell.paint(&painter, option, model.index(0, 0));
    }
    EXPECT_EQ(image.pixelColor(50, 12), QColor(240, 0, 240));
}

TEST_F(ThemedDrawing, DropDownListScrollsWithAThemedFilledScroller) {
    QComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    KdComboBoxCell::setUpDropDown(&combo);
    QAbstractItemView* list = combo.view();
    ASSERT_NE(list, nullptr);
    // The cast gives null for a plain QScrollBar, so it proves that setUpDropDown replaced the
    // list's own scroller. The delegate is checked the same way below.
    auto* scroller = dynamic_cast<KdScroller_V*>(list->verticalScrollBar());
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->isFillBackground());
    EXPECT_EQ(scroller->fillType(), 3);
    EXPECT_NE(dynamic_cast<KdComboBoxTextCell*>(list->itemDelegate()), nullptr);
    // The list asks its delegate for the row height, so 25 here shows that the new cell is really
    // in use and not just installed.
    EXPECT_EQ(list->sizeHintForRow(0), 25);
}

TEST_F(ThemedDrawing, ThemedComboBoxCellThemesItsDropDownToo) {
    KD_FComboBox combo;
    // Giving the box a KdComboBoxCell is enough to theme its list; no separate call to
    // setUpDropDown is needed.
    combo.setCell(std::make_unique<KdComboBoxCell>());
    EXPECT_NE(dynamic_cast<KdScroller_V*>(combo.view()->verticalScrollBar()), nullptr);
    EXPECT_NE(dynamic_cast<KdComboBoxTextCell*>(combo.view()->itemDelegate()), nullptr);
}

TEST_F(ThemedDrawing, DisabledRelatedControlFadesTheLabel) {
    QWidget container;
    container.resize(200, 30);
    auto* control = new QPushButton(&container);
    auto* label = new KdStaticTextField(&container);
    label->setGeometry(0, 0, 120, 30);
    label->setText(QStringLiteral("WWWWWW"));
    label->setRelatedObject(control);
    // Letters have soft edges and their position depends on the font, so the strongest pixel of
    // the whole image is taken instead of a fixed one.
    auto maxAlpha = [](const QImage& image) {
        int best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) best = std::max(best, image.pixelColor(x, y).alpha());
        return best;
    };
    label->syncEnableState();
    EXPECT_EQ(maxAlpha(render(*label)), 255);
    control->setEnabled(false);
    // Two layers at 0.3 on top of each other reach 1 - 0.7 × 0.7 = 0.51, about 130 of 255. The
    // limit of 180 leaves room above that and stays clear of the 255 of an enabled label.
    label->syncEnableState();
    // Text and shadow are each drawn at 0.3; where they overlap they add up, but nothing
    // comes near full opacity.
    EXPECT_LT(maxAlpha(render(*label)), 180);
}

TEST_F(ThemedDrawing, FieldEditorFollowsTheThemesTitleColour) {
    KD_FTextField field;
    KdTextView::shared().attach(&field);
    EXPECT_EQ(field.palette().color(QPalette::Text), KdUI::controlTitleColor());
    // The field is not attached again after a theme change, so its palette has to be updated by
    // the change itself. Theme 1 gives black text and theme 0 white.
    KdUI::setBackgroundTheme(1, true);
    EXPECT_EQ(field.palette().color(QPalette::Text), QColor(Qt::black));
    KdUI::setBackgroundTheme(0, true);
    EXPECT_EQ(field.palette().color(QPalette::Text), QColor(Qt::white));

    QInputMethodEvent composing(QStringLiteral("ka"), {});
    const auto attributes = KdTextView::customizeMarkedText(composing);
    ASSERT_FALSE(attributes.isEmpty());
    const auto& last = attributes.last();
    EXPECT_EQ(last.type, QInputMethodEvent::TextFormat);
    // The format covers both characters of "ka", and its colour is the white of theme 0, which was
    // set last.
    EXPECT_EQ(last.length, 2);
    EXPECT_EQ(last.value.value<QTextFormat>().toCharFormat().foreground().color(), QColor(Qt::white));
}
