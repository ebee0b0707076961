// The preview tool bar's own buttons in the loaded main window: Delete (6006) and the Delete
// key remove the selected page of a free scan with its raw file, Pages (6007) collapses and
// expands the thumbnail strip, Help (6010) opens the help book.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>

#include <QScrollArea>

#include "AppMainCntlrPreview.h"
#include "KdPreImageView.h"
#include "KdPreviewRecordKeys.h"
#include "KdPreviewThumbnailListView.h"
#include "KdPreviewTopbar.h"
#include "MainWindowFixture.h"
#include "PelDeviceCntlrDelegate.h"

namespace K = KdPreviewRecordKeys;

namespace {

// These tests work on real raw files in the temporary folder, so the folder is removed and made
// again around each test, and a page can be checked both as a controller record and as a file on
// disk.
class MainWindowPreviewTools : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because ui, used on the next line, has to exist by then. The
        // window is really shown, so the tool bar is exercised in a visible window.
        MainWindowTest::SetUp();
        ui->pelMainWindow()->show();
        PelUtilsMethod::removeTmpFolder();
        ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    }
    void TearDown() override
    {
        // The page records are released while cntlr is still there and before the folder holding
        // their files goes; the base tear-down comes last.
        cntlr->releaseImgInfoArray(false);
        PelUtilsMethod::removeTmpFolder();
        MainWindowTest::TearDown();
    }
    // Pages of a free scan arrive as the device controller hands them over.
    void scanFreePages(int count)
    {
        // Row 0 is the free scan. It is selected before the pages arrive, so they come in with
        // that row current.
        select(0);
        cntlr->scanRun().initImgInfoArray();
        for (int i = 0; i < count; ++i) {
            const QString path = PelUtilsMethod::tmpImageFilePath(i);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // At 8 bits per pixel a 20 x 30 page takes 600 bytes, which matches the width, height
            // and depth in the record below. The fill byte tells the pages apart: 0x40, 0x80 and
            // 0xC0 for three pages. A fourth would give 0x100, which no longer fits a char.
            file.write(QByteArray(20 * 30, char(0x40 * (i + 1))));
            file.close();
            QImage picture(20, 30, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            PelScannedPage page;
            // The record carries the bare file name, not the path, so the file has to lie in the
            // temporary folder under that name.
            page.record = {{K::kName, QFileInfo(path).fileName()}, {K::kWidth, 20}, {K::kHeight, 30}, {K::kBpp, 8}};
            page.preview = picture;
            page.thumbnail = picture;
            cntlr->addImgInfo(page);
        }
        QApplication::processEvents();
    }
    // Gives null both for an unknown tag and for a widget that is no button, so the tests assert
    // the result before they click.
    QAbstractButton* tool(int tag) const { return qobject_cast<QAbstractButton*>(ui->itemWithTag(tag)); }
    int pages() const { return int(cntlr->countOfImgInfoDict()); }
    // A missing record gives an empty name, so a comparison with a page name fails cleanly instead
    // of reading an empty optional.
    static QString pageName(const std::optional<QVariantMap>& record)
    {
        return record ? record->value(QString::fromLatin1(K::kName)).toString() : QString();
    }
};

}  // namespace

TEST_F(MainWindowPreviewTools, DeleteButtonAndDeleteKeyRemoveTheSelectedPageWithItsFile)
{
    scanFreePages(3);
    ASSERT_EQ(pages(), 3);
    ui->preview()->updateControls();
    ASSERT_NE(tool(6006), nullptr);
    EXPECT_TRUE(tool(6006)->isEnabled()) << "pages of a free scan can be removed";

    // The second page is selected; Delete removes it and its raw file.
    ui->preview()->listView()->selectItemIndex(1, false, false);
    // The path belongs to the page's original number. The remaining pages keep their names when
    // one goes: after this click index 1 holds tmpImg_2, not a renumbered tmpImg_1.
    const QString second = PelUtilsMethod::tmpImageFilePath(1);
    tool(6006)->click();
    EXPECT_EQ(pages(), 2);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(pageName(cntlr->imgInfoAtIndex(0)), QStringLiteral("tmpImg_0"));
    EXPECT_EQ(pageName(cntlr->imgInfoAtIndex(1)), QStringLiteral("tmpImg_2"));
    EXPECT_EQ(ui->preview()->thumbnailCount(), 2);

    // The Delete key pressed in the strip does the same.
    ui->preview()->listView()->selectItemIndex(0, false, false);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the result can be checked on the next line.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(ui->preview()->listView(), &del);
    EXPECT_EQ(pages(), 1);
    EXPECT_FALSE(QFile::exists(PelUtilsMethod::tmpImageFilePath(0)));
    EXPECT_EQ(pageName(cntlr->imgInfoAtIndex(0)), QStringLiteral("tmpImg_2"));
}

TEST_F(MainWindowPreviewTools, PagesButtonCollapsesAndExpandsTheStrip)
{
    scanFreePages(1);
    KdPreviewTopbar* topbar = ui->preview()->topbar();
    ASSERT_NE(tool(6007), nullptr);
    // Only the change against the starting state is checked, so the test holds whether the strip
    // begins open or collapsed.
    const bool before = topbar->isShrinked();
    tool(6007)->click();
    EXPECT_NE(topbar->isShrinked(), before);
    tool(6007)->click();
    EXPECT_EQ(topbar->isShrinked(), before);
}

TEST_F(MainWindowPreviewTools, HelpButtonOpensTheHelpBookAndClearsTheAutomaticQuit)
{
    // A list instead of a single string also shows a help book opened twice by one click.
    QStringList opened;
    ui->setHelpOpener([&](const QString&, const QString& anchor) {
        opened << anchor;
        return true;
    });
    // Switched on first, so that the false read at the end can only come from the click.
    cntlr->setIsAutoCloseApp(true);
    ASSERT_NE(tool(6010), nullptr);
    tool(6010)->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("001")});
    EXPECT_FALSE(cntlr->isAutoCloseApp());
}
