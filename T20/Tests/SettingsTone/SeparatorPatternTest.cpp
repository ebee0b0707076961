// The separators of the simple mode's preview controls take the bundle's link-line image as
// their pattern, upside down and tiled from the window's origin, when the bundle has it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "Foundation/Bundle.h"
#include "ToneTestSupport.h"
#include "ui/ZQPatternView.h"

namespace {

const QString kStagedBundle = QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds");

// Copies the staged bundle's Info.plist and resources (not its library) into dir.
bool CopyBundle(const QString& from, const QString& to) {
    QDir source(from);
    if (!QDir().mkpath(to)) return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!CopyBundle(entry.filePath(), target)) return false;
        } else if (entry.suffix() != QLatin1String("so") && !QFile::copy(entry.filePath(), target)) {
            return false;
        }
    }
    return true;
}

class SeparatorPattern : public ToneTest {
protected:
    void TearDown() override { kd::Bundle::setMainBundlePath(kStagedBundle); }
};

}  // namespace

TEST_F(SeparatorPattern, SeparatorsShowTheLinkLineFlippedAndAlignedToTheWindow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundle = dir.filePath(QStringLiteral("T20.ds"));
    ASSERT_TRUE(CopyBundle(kStagedBundle, bundle));
    // A 1 x 2 line drawn red on top, blue below, in place of the bundle's own drawing.
    QFile line(QDir(bundle).filePath(QStringLiteral("Resources/SPL_LineLink_N.svg")));
    ASSERT_TRUE(line.open(QIODevice::WriteOnly | QIODevice::Truncate));
    line.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"2\">"
               "<rect width=\"1\" height=\"1\" fill=\"#ff0000\"/><rect y=\"1\" width=\"1\" height=\"1\" fill=\"#0000ff\"/></svg>");
    line.close();
    kd::Bundle::setMainBundlePath(bundle);

    auto c = MakeReady();
    int checked = 0;
    for (const char* name : {"mSimPreviewControlSeparator1", "mSimPreviewControlSeparator2"}) {
        QWidget* separator = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if ((separator = window->findChild<QWidget*>(QString::fromLatin1(name))) != nullptr) break;
        if (separator == nullptr) continue;
        ++checked;
        separator->resize(std::max(separator->width(), 4), std::max(separator->height(), 4));
        QImage drawn(separator->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            ZQPatternViewDrawRect(separator, painter);
        }
        // Flipped: blue on the window's even rows, red on its odd ones.
        for (int y : {0, 1, 2, 3}) {
            const int windowRow = separator->mapTo(separator->window(), QPoint(0, y)).y();
            const QColor expected = (windowRow % 2 + 2) % 2 == 0 ? QColor(Qt::blue) : QColor(Qt::red);
            EXPECT_EQ(drawn.pixelColor(1, y), expected) << name << " row " << y;
        }
    }
    EXPECT_GT(checked, 0) << "no separator found";
}
