// PelRenderingView: the view a print job prints through (the controller's PelPrintableView).
// Page n of the print shows page record n - 1, loaded when the print asks for that page's
// rectangle, either fitted to the printable area or at its scanned size (centred when the
// sheet is larger both ways).
//
// Coordinates are points, y down (the view is flipped). The printing code paints with the
// painter's origin at the margins' corner of the sheet.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "PelPrintInfo.h"
#include "PelPrintableView.h"

class QPainter;

class PelRenderingView : public QWidget, public PelPrintableView {
public:
    explicit PelRenderingView(const QRectF& frame, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return mImage; }
    bool isFlipped() const { return true; }
    // Pages 1 to the print count.
    bool knowsPageRange(int* first, int* last) const override;
    // Page n <= 0: the zero rectangle. Otherwise loads page n - 1 and answers the view's
    // bounds (an empty rectangle when the page could not be loaded).
    QRectF rectForPage(int page) override;
    void setPrintCount(int count) override { mPrintCount = count; }
    int printCount() const { return mPrintCount; }
    void setPageFit(bool fit) override { mPageFit = fit; }
    bool pageFit() const { return mPageFit; }
    void setPageLoader(PageLoader loader) override { mLoader = std::move(loader); }
    // Loads the page with that index (below the print count) as the view's image and notes
    // its scanned size in points. False when it cannot be loaded.
    bool createPrintImage(int index);
    QSizeF realSize() const { return mRealSize; }

    // Places the page for the running print's settings (mDrawingBounds).
    void setImageFrame(const PelPrintInfo& info);
    QRectF drawingBounds() const { return mDrawingBounds; }
    // Draws the page; `painter` is in points with its origin at the margins' corner.
    void drawRect(QPainter& painter, const PelPrintInfo& info) override;

    // The placement rule itself.
    static QRectF imageFrame(bool pageFit, const QSizeF& realSize, const QSizeF& viewSize, const PelPrintInfo& info);
    // A page's scanned size in points: floor(pixels / dpi * 72) each way; empty without a
    // resolution.
    static QSizeF scannedSize(const QSize& pixels, double xRes, double yRes);

private:
    QImage mImage;
    QRectF mDrawingBounds;
    int mPrintCount = 0;
    bool mPageFit = true;
    QSizeF mRealSize;
    QSizeF mFrameSize;
    PageLoader mLoader;
};
