// The custom paper panel: the working list, its limits and alerts, and what reaches the
// preferences file and the capabilities.
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include "BasicTestSupport.h"
#include "CDataSourcePreferences.h"
#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPaperList.h"
#include "ui/ZQUIClasses.h"

namespace {

QVariantMap Paper(const QString& name, double width, double height) {
    return {{"Name", name}, {"Width", width}, {"Height", height}};
}

// A missing file and a missing key both give an empty list here, so tests that care about the
// difference check contains() on the file.
QVariantList StoredPapers() { return CDataSourcePreferences::Read().value_or(QVariantMap()).value("CustomPapers").toList(); }

}  // namespace

// Control tags used throughout: in the panel 900 is the name, 901 the width, 902 the height, 903
// the unit, 904 save, 905 remove, 906 the table and 1 OK; in the main view 102 is the paper
// pop-up. Tests start without a preferences file and write their own before opening the panel.
class CustomPaper : public BasicTest {
protected:
    void SetUp() override {
        BasicTest::SetUp();
        QFile::remove(CDataSourcePreferences::FilePath());
    }
    static QWidget* Panel(BasicController& c) { return c.basic().customPaperPanel; }
    static void Type(BasicController& c, int tag, const QString& text) {
        auto* field = qobject_cast<QLineEdit*>(ViewWithTag(Panel(c), tag));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        // Setting the text does not commit it. The size limits and the button states follow from
        // the field's action, so it is run here as if the user had finished typing.
        if (auto* filtered = dynamic_cast<ComKestoElectronicsT20FTextField*>(field); filtered && filtered->hasAction())
            filtered->performAction();
    }
    static void Press(BasicController& c, int tag) {
        auto* button = qobject_cast<QAbstractButton*>(ViewWithTag(Panel(c), tag));
        ASSERT_NE(button, nullptr);
        // click() does nothing on a disabled button, so without this check a test would carry on
        // as if the press had worked.
        ASSERT_TRUE(button->isEnabled()) << "button " << tag << " is disabled";
        button->click();
    }
    static void SelectRow(BasicController& c, int row) {
        auto* table = qobject_cast<QTableWidget*>(ViewWithTag(Panel(c), 906));
        ASSERT_NE(table, nullptr);
        table->selectRow(row);
    }
    static void SaveNamed(BasicController& c, const QString& name) {
        Type(c, 900, name);
        Press(c, 904);
    }
    // Opens the panel through the paper pop-up's "CUSTOMIZE" item.
    void Customize(BasicController& c, std::function<int(BasicController&)> script) {
        // The script must be in place before the choice, because choosing the item runs the whole
        // panel: by the time Choose returns, the script has finished and its result has been
        // applied.
        c.paperPanelScript = std::move(script);
        Choose(c.currentView(), 102, -4);
    }
};

TEST_F(CustomPaper, CancelLeavesCapabilitiesAndFileAlone) {
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CapDataVersion", 1}}));
    auto window = Make();
    const QVariantMap a5 = papers->value("OriginalPapers").toList().at(1).toMap();
    Choose(window->currentView(), 102, a5.value("ID").toInt());
    Customize(*window, [](BasicController& c) {
        SaveNamed(c, QStringLiteral("Card"));
        SaveNamed(c, QStringLiteral("Card 2"));
        return 2;
    });
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), a5.value("ID").toInt());
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGESIZE), 0);
    EXPECT_TRUE(CustomPaperName().isEmpty());
    EXPECT_EQ(GetMenuItemIntValue(window->currentView(), 102), a5.value("ID").toInt());
    // Two papers were saved in the panel, but they live in its working list until OK, so the key
    // itself must be absent, not merely empty.
    EXPECT_FALSE(CDataSourcePreferences::Read()->contains("CustomPapers"));
}

TEST_F(CustomPaper, OKStoresTheListAndSelectsThePaperSavedLast) {
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CapDataVersion", 7}}));
    auto window = Make();
    bool okWasDisabled = false;
    Customize(*window, [&](BasicController& c) {
        okWasDisabled = !ViewWithTag(Panel(c), 1)->isEnabled();
        SetItemIntValue(Panel(c), 903, 2);  // millimetres
        Type(c, 901, QStringLiteral("100"));
        Type(c, 902, QStringLiteral("150"));
        SaveNamed(c, QStringLiteral("  Postcard  "));
        EXPECT_TRUE(ViewWithTag(Panel(c), 1)->isEnabled());
        return 1;
    });
    EXPECT_TRUE(okWasDisabled);
    const QVariantList stored = StoredPapers();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toMap().value("Name").toString(), QStringLiteral("Postcard"));
    EXPECT_NEAR(stored.first().toMap().value("Width").toDouble(), 100 * 1200 / 25.4, 0.01);
    EXPECT_EQ(CDataSourcePreferences::Read()->value("CapDataVersion").toInt(), 7);
    EXPECT_EQ(papers->value("CustomPapers").toList(), stored);

    // A custom paper is selected by the size -2 together with its name. The file keeps the exact
    // width, 100 * 1200 / 25.4 = 4724.41, while the capability holds the whole number 4724.
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), -2);
    EXPECT_EQ(Cap(CCAP_KDI_DETECTPAGESIZE), 0);
    EXPECT_EQ(CustomPaperName(), QStringLiteral("Postcard"));
    EXPECT_EQ(Cap(CCAP_KDIM_SCANAREA_WIDTH), 4724);
    EXPECT_EQ(GetItemString(window->currentView(), 102), QStringLiteral("Postcard"));
}

// Sizes are limited in 1/1200 inch and then shown in the current unit. Ten millimetres are 472.44,
// which is raised to 2362 and shown as 50.00; 1.5 inch is 1800, raised to the same 2362 and shown
// as 1.97. 99 inch comes down to the widest paper, 8.51.
TEST_F(CustomPaper, SizesAreBroughtIntoTheScannersLimits) {
    auto window = Make();
    Customize(*window, [](BasicController& c) {
        SetItemIntValue(Panel(c), 903, 2);
        Type(c, 901, QStringLiteral("10"));
        EXPECT_FLOAT_EQ(ViewWithTag(Panel(c), 901)->property("representedObject").toFloat(), 2362.0f);
        EXPECT_EQ(GetItemString(Panel(c), 901), QStringLiteral("50.00"));
        SetItemIntValue(Panel(c), 903, 1);
        // Setting the pop-up's value does not run its action, so the panel is told of the new unit
        // by hand.
        c.basic().changeCustomPaper(ViewWithTag(Panel(c), 903));
        Type(c, 901, QStringLiteral("1.5"));
        EXPECT_EQ(GetItemString(Panel(c), 901), QStringLiteral("1.97"));
        Type(c, 901, QStringLiteral("99"));
        EXPECT_EQ(GetItemString(Panel(c), 901), QStringLiteral("8.51"));
        // A value inside the limits keeps the typed text.
        Type(c, 902, QStringLiteral("5"));
        EXPECT_EQ(GetItemString(Panel(c), 902), QStringLiteral("5"));
        SetItemIntValue(Panel(c), 903, 0);
        c.basic().changeCustomPaper(ViewWithTag(Panel(c), 903));
        // The 5 inch typed above are 6000 units, which makes 1000 pixels at 200 dpi.
        EXPECT_EQ(GetItemString(Panel(c), 902), QString::number(static_cast<int>(6000.0f * 200 / 1200)));
        return 2;
    });
}

TEST_F(CustomPaper, DefaultNameSkipsTakenOnes) {
    const QString base = ZQBasicLocalized(QStringLiteral("CustomName"));
    ASSERT_TRUE(CDataSourcePreferences::Write(
        {{"CustomPapers", QVariantList{Paper(base, 3000, 3000), Paper(base + "-2", 3000, 3000)}}}));
    auto window = Make();
    Customize(*window, [&](BasicController& c) {
        EXPECT_EQ(GetItemString(Panel(c), 900), base + "-3");
        return 2;
    });
}

// Names are trimmed before they are compared, so " A4 " still meets the built-in title, and the
// alert carries the trimmed name. A refused save leaves OK disabled. A name that is merely too
// long raises no alert; 40 characters are stored as 32.
TEST_F(CustomPaper, LongNamesAreCutAndBuiltInNamesRefused) {
    auto window = Make();
    const QString a4 = ZQBasicLocalized(papers->value("OriginalPapers").toList().first().toMap().value("Name").toString());
    Customize(*window, [&](BasicController& c) {
        SaveNamed(c, QStringLiteral(" %1 ").arg(a4));
        EXPECT_EQ(c.alertsShown.size(), 1u);
        EXPECT_FALSE(ViewWithTag(Panel(c), 1)->isEnabled());
        SaveNamed(c, ZQBasicLocalized(QStringLiteral("MAXSIZE")));
        EXPECT_EQ(c.alertsShown.size(), 2u);
        SaveNamed(c, QString(40, QLatin1Char('L')));
        return 1;
    });
    ASSERT_EQ(window->alertsShown.size(), 2u);
    EXPECT_EQ(window->alertsShown.front(), EZQPaperAlert::NotUsable);
    EXPECT_EQ(window->alertNames.front(), a4);
    const QVariantList stored = StoredPapers();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toMap().value("Name").toString(), QString(32, QLatin1Char('L')));
}

TEST_F(CustomPaper, ReplacingAnExistingPaperKeepsTheOrder) {
    ASSERT_TRUE(CDataSourcePreferences::Write(
        {{"CustomPapers", QVariantList{Paper("One", 3000, 3000), Paper("Two", 3000, 3000), Paper("Three", 3000, 3000)}}}));
    auto window = Make();
    // The first save of "Two" is cancelled, so nothing is saved and OK stays disabled; the second
    // is confirmed and replaces the entry in place. Its width becomes 4 * 1200 = 4800 and it
    // remains at index 1.
    window->alertAnswers = {0, 1};
    Customize(*window, [](BasicController& c) {
        SetItemIntValue(Panel(c), 903, 1);
        c.basic().changeCustomPaper(ViewWithTag(Panel(c), 903));
        Type(c, 901, QStringLiteral("4"));
        SaveNamed(c, QStringLiteral("Two"));  // answered Cancel: nothing changes
        EXPECT_FALSE(ViewWithTag(Panel(c), 1)->isEnabled());
        SaveNamed(c, QStringLiteral("Two"));
        return 1;
    });
    EXPECT_EQ(window->alertsShown,
              (std::vector{EZQPaperAlert::AlreadyExists, EZQPaperAlert::AlreadyExists}));
    const QVariantList stored = StoredPapers();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(1).toMap().value("Name").toString(), QStringLiteral("Two"));
    EXPECT_FLOAT_EQ(stored.at(1).toMap().value("Width").toFloat(), 4800.0f);
    EXPECT_EQ(CustomPaperName(), QStringLiteral("Two"));
}

// No alert answers are set, so the removal is confirmed by default. OK then stores an empty list
// under the key, but with the last saved paper gone there is nothing to select, and the paper size
// and name capabilities keep their values.
TEST_F(CustomPaper, RemovingThePaperJustSavedReturnsNoName) {
    auto window = Make();
    const int before = Cap(CCAP_KDIM_PAPERSIZE);
    Customize(*window, [](BasicController& c) {
        SaveNamed(c, QStringLiteral("Temp"));
        SelectRow(c, 0);
        EXPECT_EQ(GetItemString(Panel(c), 900), QStringLiteral("Temp"));
        Press(c, 905);
        EXPECT_EQ(c.basic().numberOfRowsInCustomPaperTableView(ViewWithTag(Panel(c), 906)), 0);
        return 1;
    });
    EXPECT_EQ(window->alertsShown.back(), EZQPaperAlert::Remove);
    EXPECT_TRUE(CDataSourcePreferences::Read()->contains("CustomPapers"));
    EXPECT_TRUE(StoredPapers().isEmpty());
    EXPECT_EQ(Cap(CCAP_KDIM_PAPERSIZE), before);
    EXPECT_TRUE(CustomPaperName().isEmpty());
}

TEST_F(CustomPaper, FiftyPapersDisableSaving) {
    QVariantList full;
    for (int i = 0; i < 50; ++i) full << Paper(QStringLiteral("P%1").arg(i), 3000, 3000);
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CustomPapers", full}}));
    auto window = Make();
    Customize(*window, [](BasicController& c) {
        EXPECT_FALSE(ViewWithTag(Panel(c), 904)->isEnabled());
        // At 50 papers even a name already in the list cannot be saved, although replacing it
        // would not lengthen the list. Removing one entry brings it to 49 and enables saving
        // again.
        Type(c, 900, QStringLiteral("P3"));
        EXPECT_FALSE(ViewWithTag(Panel(c), 904)->isEnabled());
        SelectRow(c, 0);
        Press(c, 905);
        EXPECT_TRUE(ViewWithTag(Panel(c), 904)->isEnabled());
        return 2;
    });
}

// A new panel already has a default name, so saving is possible at once, while removing needs a
// selected row. A name of spaces counts as empty.
TEST_F(CustomPaper, EmptyNameDisablesSaving) {
    auto window = Make();
    Customize(*window, [](BasicController& c) {
        EXPECT_TRUE(ViewWithTag(Panel(c), 904)->isEnabled());
        EXPECT_FALSE(ViewWithTag(Panel(c), 905)->isEnabled());
        Type(c, 900, QStringLiteral("   "));
        EXPECT_FALSE(ViewWithTag(Panel(c), 904)->isEnabled());
        return 2;
    });
}

TEST_F(CustomPaper, PanelStartsAtTheCurrentPapersSize) {
    ASSERT_TRUE(CDataSourcePreferences::Write({{"CustomPapers", QVariantList{Paper("Card", 4200, 2600)}}}));
    // SetUp filled the parameters before this file was written, so the list is copied into them
    // here. Paper, name and unit are also set before Make, so the controller starts with them.
    papers->insert("CustomPapers", StoredPapers());
    SetCap(CCAP_KDIM_PAPERSIZE, -2);
    SetCustomPaperName(QStringLiteral("Card"));
    SetCap(CCAP_KDIM_UNIT, 1);
    auto window = Make();
    Customize(*window, [](BasicController& c) {
        EXPECT_EQ(GetItemIntValue(Panel(c), 903), 1);
        // The current paper's 4200 units are 3.50 inch; its height of 2600 shows as 2.17.
        EXPECT_EQ(GetItemString(Panel(c), 901), QStringLiteral("3.50"));
        EXPECT_EQ(GetItemString(Panel(c), 902), QString::asprintf("%.02f", 2600 / 1200.0));
        return 2;
    });
}
