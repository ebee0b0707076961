// The texts the user reads in the loaded settings window and its palettes: every label and
// button shows the bundle's text, never a strings-table key.
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QApplication>
#include <QCoreApplication>
#include <QTabWidget>
#include <QLabel>
#include <QWidget>

#include "Foundation/Bundle.h"
#include "SettingsWindowTestSupport.h"
#include "ui/BundleNib.h"
#include "ui/ComKestoElectronicsT20ZQUIController.h"

namespace {

class WindowTexts : public SettingsWindowTest {};

// Every window the controller loaded (the settings window, palettes and panels).
QList<QWidget*> LoadedWindows(const ComKestoElectronicsT20ZQUIController& controller) {
    QList<QWidget*> windows;
    // Besides the main window, which is matched by pointer, a top-level widget counts only when
    // its objectName starts with "m". This leaves out unnamed top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top == controller.mainWindow() || top->objectName().startsWith(QLatin1Char('m'))) windows << top;
    return windows;
}

TEST_F(WindowTexts, LabelsShowTheStringsTableTextNotItsKeys) {
    auto controller = MakeReady(true);
    ASSERT_NE(controller->mainWindow(), nullptr);
    // The bundle the window's code takes its texts from.
    const kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&LoadBundleNib));
    // When no bundle contains that address the main bundle is used, which the suite's set-up
    // pointed at the staged T20.ds.
    if (bundle == nullptr) bundle = &kd::Bundle::main();
    // Passed as the fallback for a missing key. The leading control character keeps it apart from
    // readable text, so a result equal to it means the key is not in the table.
    const QString unknown = QStringLiteral("\x01none");
    // The labels named as raw keys before: each now reads its table text.
    for (const char* key : {"ColorMode", "PaperSize", "ScanSide", "ScanOption", "GrayThreshold", "GrayAmount",
                            "PrescanHint"}) {
        const QString text = bundle->localizedString(QString::fromLatin1(key), unknown);
        ASSERT_NE(text, unknown) << key << " is missing from the strings table";
        EXPECT_NE(text, QString::fromLatin1(key));
    }
    int seen = 0;
    QStringList found;
    for (QWidget* window : LoadedWindows(*controller)) {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
            else continue;
            if (text.isEmpty()) continue;
            ++seen;
            // Looks the shown text up as if it were a key. A label reading "PaperSize" would get a
            // different table text back and be reported. Ordinary text gives the fallback, and a
            // key whose text equals the key itself passes.
            const QString table = bundle->localizedString(text, unknown);
            // A text that is a key of the table with a different text is a raw key.
            if (table != unknown && table != text) found << w->objectName() + QStringLiteral("=") + text;
        }
    }
    // Guards against an empty pass: with no windows loaded, or no texts in them, the list of raw
    // keys would be empty as well.
    EXPECT_GT(seen, 30);
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral(", ")).toStdString();
}

// The word boundary applies to the spellings only, and they match as beginnings of words, so
// "Greyscale" is caught through "Grey". The second alternative finds three typed periods anywhere
// in a text. Combo box items are checked along with labels and buttons.
TEST_F(WindowTexts, OurOwnTextsKeepOneSpellingAndEachKeyOneText) {
    // The texts the window shows and the strings table's texts: American spelling and the
    // ellipsis character, as the application's windows write them.
    static const QRegularExpression other(
        QStringLiteral("\\b([Cc]olour|[Gg]rey|[Mm]illimetre|[Ff]avourite)|\\.\\.\\."));
    QStringList found;
    auto controller = MakeReady(true);
    ASSERT_NE(controller->mainWindow(), nullptr);
    for (QWidget* window : LoadedWindows(*controller)) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            QStringList texts;
            if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
            else if (auto* combo = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
            for (const QString& text : texts)
                if (other.match(text).hasMatch()) found << w->objectName() + QStringLiteral("=") + text;
        }
    }
    QFile table(QStringLiteral(KD_SOURCE_DIR "/T20/Resources/en.lproj/Localizable.strings"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // Takes one entry per line, a quoted key, an equals sign and a quoted text ending in a
    // semicolon. The text part is greedy and runs to the last quote before the semicolon, so
    // quotes inside it are kept. Blank lines and comments do not match and are skipped.
    static const QRegularExpression entry(QStringLiteral("^\"([^\"]*)\"\\s*=\\s*\"(.*)\";\\s*$"));
    QStringList keys;
    for (const QString& line : QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line.trimmed());
        if (!m.hasMatch()) continue;
        // The check comes before the key is added, otherwise each key would find itself and be
        // reported.
        if (keys.contains(m.captured(1))) found << QStringLiteral("key twice: ") + m.captured(1);
        keys << m.captured(1);
        if (other.match(m.captured(2)).hasMatch()) found << m.captured(1) + QStringLiteral("=") + m.captured(2);
    }
    // Shows that the pattern really matched the file. If it matched nothing, no key or spelling
    // could be reported.
    EXPECT_GT(keys.size(), 50);
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n")).toStdString();
}

}  // namespace

namespace {

// Visible siblings of `widget` whose frames overlap it.
QStringList OverlappingSiblings(const QWidget* widget) {
    QStringList found;
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr) return found;
    for (QObject* child : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        // Siblings share the parent's coordinates, so their frames compare directly. A child that
        // is a window is left out because its geometry is in screen coordinates.
        if (sibling == nullptr || sibling == widget || sibling->isHidden() || sibling->isWindow()) continue;
        // Frames that only touch do not intersect: a view at x 0 with width 50 covers 0 to 49, so
        // a neighbour at x 50 is fine.
        if (sibling->geometry().intersects(widget->geometry()))
            found << sibling->objectName() + QStringLiteral("@") + QString::number(sibling->x()) + QLatin1Char(',') +
                         QString::number(sibling->y()) + QLatin1Char(' ') + QString::number(sibling->width()) +
                         QLatin1Char('x') + QString::number(sibling->height());
    }
    return found;
}

TEST_F(WindowTexts, ThePrescanBoxOverlapsNoNeighbourInEitherMode) {
    auto controller = MakeReady(true);
    controller->showMainWindow();
    for (int mode : {0, 1}) {
        controller->settingModeTab()->setCurrentIndex(mode);
        // Lets the layout work caused by the change of tab finish before any geometry is read.
        QCoreApplication::processEvents();
        int boxes = 0;
        for (QAbstractButton* box : controller->mainWindow()->findChildren<QAbstractButton*>()) {
            // The search covers the pages of both modes, so a box on the page not shown is dropped
            // by isVisibleTo.
            if (!box->objectName().endsWith(QStringLiteral("PrescanBox")) || !box->isVisibleTo(controller->mainWindow()))
                continue;
            ++boxes;
            // Checking the box alone is not enough: it may fit well inside its parent while that
            // parent overlaps a neighbour one level up.
            QStringList overlaps;
            // The box and every view holding it, up to the window.
            for (const QWidget* w = box; w != nullptr && !w->isWindow(); w = w->parentWidget())
                for (const QString& o : OverlappingSiblings(w)) overlaps << w->objectName() + QStringLiteral(" vs ") + o;
            EXPECT_TRUE(overlaps.isEmpty()) << "mode " << mode << " " << box->objectName().toStdString() << "@"
                                            << box->x() << "," << box->y() << " " << box->width() << "x"
                                            << box->height() << " overlaps "
                                            << overlaps.join(QStringLiteral(", ")).toStdString();
        }
        // Exactly one box per mode. With none found, the loop above would have checked nothing and
        // the test would still pass.
        EXPECT_EQ(boxes, 1) << "mode " << mode;
    }
}

}  // namespace
