// What the thumbnail strip asks of whoever owns the pages. Indexes count from 0. The strip does
// not own its data source.
#pragma once

#include <QImage>
#include <QString>

class KdPreviewThumbnailDataSource {
public:
    virtual ~KdPreviewThumbnailDataSource() = default;
    virtual int thumbnailCount() const = 0;
    // The picture to show for a page, at most 50 x 50 points; null when there is none.
    virtual QImage thumbnailImageAtIndex(int index) const = 0;
    virtual QString thumbnailTitleAtIndex(int index) const = 0;
    // Whether pages may be dragged and removed now.
    virtual bool isValidMoveAndRemove() const = 0;
    // The page at `from` now lies at `to` (indexes after removal from `from`).
    virtual void moveThumbnail(int from, int to) = 0;
    // The page is gone; later pages move down by one.
    virtual void removeThumbnailAtIndex(int index) = 0;
};

// The private drag type a page number travels under, as a "%d" string.
inline constexpr const char* kThumbnailViewNumberType = "ThumbnailViewNumber";

// Notification names of the strip and the top bar (object: null, or the thumbnail view for a
// remove request).
inline constexpr const char* kThumbnailSelectionDidChangeNotification = "ThumbnailSelectionDidChangeNotification";
inline constexpr const char* kThumbnailControlEnableCheckNotification = "ThumbnailControlEnableCheckNotification";
inline constexpr const char* kThumbnailRemoveRequestNotification = "ThumbnailRemoveRequestNotification";
inline constexpr const char* kPreviewTopbarResizeNotification = "PreviewTopbarResizeNotification";
