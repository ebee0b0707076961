// The page list as the preview sees it: records read one at a time, the rotation written back,
// and pages moved or removed. Implementations take the page-list lock inside every call, so a
// move or a removal is one locked step against the scan's writer threads.
#pragma once

#include <QVariantMap>

#include <mutex>
#include <optional>
#include <vector>

class KdPreviewPageList {
public:
    virtual ~KdPreviewPageList() = default;
    virtual int pageCount() const = 0;
    virtual std::optional<QVariantMap> pageAtIndex(int index) const = 0;
    virtual void setRotateAtIndex(int index, int code) = 0;
    // True in a free scan (pages may be moved and removed).
    virtual bool isFreeScan() const = 0;
    // Moves one page under the lock; nothing when either index is out of range.
    virtual void movePage(int from, int to) = 0;
    // Removes one page under the lock and answers its record; none when out of range.
    virtual std::optional<QVariantMap> takePageAtIndex(int index) = 0;
};

// Removes the element at `from` and inserts it at `to` (an index after the removal); nothing
// when either index is not below the list's count.
template <class List>
void kdMoveInList(List& list, int from, int to)
{
    const auto count = static_cast<long long>(list.size());
    if (from < 0 || to < 0 || from >= count || to >= count)
        return;
    auto element = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(element));
}

// A page list in memory with its own lock (the window-less application and tests).
class KdPreviewMemoryPageList : public KdPreviewPageList {
public:
    int pageCount() const override;
    std::optional<QVariantMap> pageAtIndex(int index) const override;
    void setRotateAtIndex(int index, int code) override;
    bool isFreeScan() const override { return mFreeScan; }
    void movePage(int from, int to) override;
    std::optional<QVariantMap> takePageAtIndex(int index) override;

    void appendPage(const QVariantMap& record);
    void clear();
    void setFreeScan(bool freeScan) { mFreeScan = freeScan; }
    std::mutex& lock() const { return mLock; }

private:
    mutable std::mutex mLock;
    std::vector<QVariantMap> mPages;
    bool mFreeScan = true;
};
