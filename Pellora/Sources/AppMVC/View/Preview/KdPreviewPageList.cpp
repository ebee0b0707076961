/*
 * Keeps page records in a vector and takes one mutex for each access to it, so that a read, move
 * or removal is a single step for other threads. Records are handed out as copies. The mutex is
 * not recursive: a caller holding lock() must not call these methods.
 */
#include "KdPreviewPageList.h"

#include "KdPreviewRecordKeys.h"

int KdPreviewMemoryPageList::pageCount() const
{
    std::lock_guard guard(mLock);
    return int(mPages.size());
}

std::optional<QVariantMap> KdPreviewMemoryPageList::pageAtIndex(int index) const
{
    std::lock_guard guard(mLock);
    if (index < 0 || size_t(index) >= mPages.size())
        return std::nullopt;
    return mPages[size_t(index)];
}

void KdPreviewMemoryPageList::setRotateAtIndex(int index, int code)
{
    std::lock_guard guard(mLock);
    if (index < 0 || size_t(index) >= mPages.size())
        return;
    mPages[size_t(index)].insert(QString::fromLatin1(KdPreviewRecordKeys::kRotate), code);
}

void KdPreviewMemoryPageList::movePage(int from, int to)
{
    std::lock_guard guard(mLock);
    // The target index counts after the removal: moving 0 to 2 turns A, B, C into B, C, A.
    kdMoveInList(mPages, from, to);
}

std::optional<QVariantMap> KdPreviewMemoryPageList::takePageAtIndex(int index)
{
    std::lock_guard guard(mLock);
    if (index < 0 || size_t(index) >= mPages.size())
        return std::nullopt;
    QVariantMap record = mPages[size_t(index)];
    mPages.erase(mPages.begin() + index);
    return record;
}

void KdPreviewMemoryPageList::appendPage(const QVariantMap& record)
{
    std::lock_guard guard(mLock);
    mPages.push_back(record);
}

void KdPreviewMemoryPageList::clear()
{
    std::lock_guard guard(mLock);
    mPages.clear();
}
