// PelPrintableView: what a print job asks of the view it prints through. The view itself
// (PelRenderingView) is a widget of the view layer; the print job (PelPrintOperation) only
// knows this face of it and gets one from the factory the view layer hands it.
#pragma once

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;
struct PelPrintInfo;

// One page as the page reader gives it: turned by its rotation, with its resolutions.
struct PelPrintPage {
    QImage image;
    double xRes = 0.0;
    double yRes = 0.0;
};

class PelPrintableView {
public:
    // Page index -> the page; nothing when it cannot be read.
    using PageLoader = std::function<std::optional<PelPrintPage>(int index)>;

    virtual ~PelPrintableView() = default;

    virtual void setPrintCount(int count) = 0;
    virtual void setPageFit(bool fit) = 0;
    virtual void setPageLoader(PageLoader loader) = 0;
    // The pages of the print, first to last.
    virtual bool knowsPageRange(int* first, int* last) const = 0;
    // Loads page n and answers its rectangle; empty when the page could not be loaded.
    virtual QRectF rectForPage(int page) = 0;
    // Draws the loaded page; `painter` is in points with its origin at the margins' corner.
    virtual void drawRect(QPainter& painter, const PelPrintInfo& info) = 0;
};
