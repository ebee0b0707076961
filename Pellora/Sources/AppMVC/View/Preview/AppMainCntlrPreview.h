// AppMainCntlrPreview: the main controller's preview. It owns what the right pane shows of the
// scanned pages: the large picture of the selected page (KdPreImageView in a scroll area), the
// thumbnail strip in the top bar, the page fraction and the preview tool bar's buttons (zoom,
// rotation, delete, pages, finish, the strip's arrows: the PreviewTag table) and the Delete
// key over the preview. It keeps
// the thumbnail list in step with the page list, rebuilds the large picture from the page's raw
// file whenever the selection, the zoom step or the rotation changes, writes the rotation back
// into the page record, and is the strip's data source (moves and removals go to the page list,
// which takes its lock for each).
//
// Main thread only. The window installs it into its preview area and forwards the scan
// workflow's three calls (displayOfPreview, renewTempArrayOfPre, resetPreviewArea).
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

#include "Foundation/NotificationCenter.h"
#include "KdPreviewPageList.h"
#include "KdPreviewThumbnailDataSource.h"

class QScrollArea;
class QTimer;
class QWidget;
class KdPreImageView;
class KdPreviewThumbnailListView;
class KdPreviewTopbar;

class AppMainCntlrPreview : public KdPreviewThumbnailDataSource {
public:
    // `pages` must outlive the preview.
    explicit AppMainCntlrPreview(KdPreviewPageList* pages);
    ~AppMainCntlrPreview() override;
    AppMainCntlrPreview(const AppMainCntlrPreview&) = delete;
    AppMainCntlrPreview& operator=(const AppMainCntlrPreview&) = delete;

    // ---- Installing --------------------------------------------------------------------
    // Builds the top bar (with its strip and arrow buttons) and the picture's scroll area into
    // `basePreview`, and uses the buttons found by tag in `toolbarView` and the page fraction
    // found in `fractionHost` (normally the window's content). The window keeps ownership of
    // the three widgets; the preview's own widgets become their children.
    // From then on the top bar's width and the scroll area's frame follow the area's size.
    void installInto(QWidget* basePreview, QWidget* toolbarView, QWidget* fractionHost);
    // The area was resized: the top bar takes its width, the scroll area its frame.
    void followBasePreview();
    // The window's layout pass after the picture's scroll area changed frame: the picture is
    // fitted again when there are pages, else only the area is laid out.
    void previewFrameDidChange();
    // The largest preview area the screen allows; set once by the window.
    void setPreviewInitSize(QSizeF size) { mPreviewInitSize = size; }
    QSizeF getPreviewInitSize() const { return mPreviewInitSize; }
    // The key-view loop refresh the window runs after the top bar changed height.
    void setChangeKeyView(std::function<void()> fn) { mChangeKeyView = std::move(fn); }
    // The folder of the raw page files (default: PelUtilsMethod::tmpImageFolderPath()).
    void setImageFolder(const QString& folder) { mImageFolder = folder; }
    QString imageFolder() const;

    KdPreImageView* imageView() const { return mPreImageView; }
    QScrollArea* scrollView() const { return mScrollView; }
    KdPreviewTopbar* topbar() const { return mPreviewTopbar; }
    KdPreviewThumbnailListView* listView() const;

    // ---- Scan workflow and views by state -------------------------------------------
    void displayOfPreview(int index, const QImage& preview, const QImage& thumbnail);
    void setupPreviewByStartScan();
    void restorePreviewByEndScan();
    void resetPreviewArea();
    void renewTempArrayOfPre(int pageCount);
    bool isScanning() const { return mIsScanning; }

    // ---- Layout and controls -----------------------------------------------------------
    void updatePreview();
    void setPreviewArea();
    int getSelectedIndex() const;
    int getRotateType(int index) const;
    QImage originThumbnailImageAtIndex(int index) const;
    void setDefaultImage();
    void updatePageFraction();
    void updateControls();
    void thumbnailChange();
    void createZoomImageAndsetZoomPreview();
    void rotateZoomImage();
    void zoomOrReduceBtn(int tag);
    void rotateBtn(int tag);
    // Delete (PreviewTag::DeletePage, the Delete key): removes the selected page as its delete cross in the
    // strip does, only where the strip offers removal (a free scan). False when nothing was
    // removed.
    bool removeSelectedPage();
    // Pages (PreviewTag::Pages): the thumbnail strip collapses or expands, as a click on the top bar's
    // selector does.
    void toggleThumbnailStrip();
    // How many times the picture was rebuilt from a raw file (a count a meter or a test reads).
    int rebuildCount() const { return mRebuildCount; }

    // ---- Strip data source ----------------------------------------------------------------
    int thumbnailCount() const override { return int(mThumbnailArray.size()); }
    QImage thumbnailImageAtIndex(int index) const override;
    QString thumbnailTitleAtIndex(int index) const override;
    bool isValidMoveAndRemove() const override;
    void moveThumbnail(int from, int to) override;
    void removeThumbnailAtIndex(int index) override;

    // A stored thumbnail turned `code` quarter turns clockwise and fitted to 50 x 50.
    static QImage rotatedThumbnail(const QImage& thumbnail, int code);
    // Resamples a raw page file into a picture of `dest` pixels; null when the file cannot be
    // opened or the sizes make no bitmap.
    static QImage resampleRawPage(const QString& path, int width, int height, int bpp, QSize dest);

private:
    void savePreviewImage(const QImage& preview, const QImage& thumbnail, int index);
    bool isValidMoveAndRemoveInfos() const;
    QWidget* toolbarItem(int tag) const;
    void addButtonsTo(QWidget* toolbarView);

    KdPreviewPageList* mPages;
    QList<QImage> mThumbnailArray;
    QSizeF mPreviewInitSize;
    bool mIsScanning = false;
    QString mImageFolder;
    int mRebuildCount = 0;

    QPointer<QWidget> mBasePreview;
    QPointer<QWidget> mPreviewToolbarView;
    QPointer<QWidget> mFractionHost;
    QPointer<QScrollArea> mScrollView;
    QPointer<KdPreImageView> mPreImageView;
    QPointer<KdPreviewTopbar> mPreviewTopbar;
    std::function<void()> mChangeKeyView;
    QPointer<QObject> mFollower;

    std::unique_ptr<QTimer> mThumbnailChangeTimer;
    std::unique_ptr<QTimer> mControlCheckTimer;
    kd::ObserverRegistration mSelectionObserver;
    kd::ObserverRegistration mControlObserver;
    kd::ObserverRegistration mResizeObserver;
};
