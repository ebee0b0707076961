// A data source for the strip tests: numbered solid pictures, and a record of the moves and
// removals the strip asked for.
#pragma once

#include <QImage>
#include <QList>
#include <QPair>

#include "KdPreviewThumbnailDataSource.h"

class FakeThumbnailSource : public KdPreviewThumbnailDataSource {
public:
    explicit FakeThumbnailSource(int count) : count(count) {}
    int thumbnailCount() const override { return count; }
    QImage thumbnailImageAtIndex(int index) const override
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(index * 10 % 256, 0, 0));
        return image;
    }
    QString thumbnailTitleAtIndex(int index) const override { return QString::number(index + 1); }
    bool isValidMoveAndRemove() const override { return movable; }
    void moveThumbnail(int from, int to) override { moves.append({from, to}); }
    void removeThumbnailAtIndex(int index) override
    {
        removals.append(index);
        --count;
    }

    int count;
    bool movable = true;
    QList<QPair<int, int>> moves;
    QList<int> removals;
};
