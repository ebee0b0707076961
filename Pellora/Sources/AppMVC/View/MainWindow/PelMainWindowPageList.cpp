/*
 * Forwards the preview's page requests to whichever controller mController answers at that moment,
 * asking anew on each call and keeping no page data here. With no controller, reads answer zero,
 * false or nothing, and changes have no effect.
 */
#include "PelMainWindowPageList.h"

#include "AppMainCntlr.h"

int PelMainWindowPageList::pageCount() const
{
    const AppMainCntlr* cntlr = mController();
    return cntlr ? int(cntlr->countOfImgInfoDict()) : 0;
}

std::optional<QVariantMap> PelMainWindowPageList::pageAtIndex(int index) const
{
    const AppMainCntlr* cntlr = mController();
    return cntlr ? cntlr->imgInfoAtIndex(index) : std::nullopt;
}

void PelMainWindowPageList::setRotateAtIndex(int index, int code)
{
    if (AppMainCntlr* cntlr = mController())
        cntlr->replaceImgInfoByParam(index, QString::fromLatin1(AppMainCntlr::kImgInfoRotateKey), code);
}

bool PelMainWindowPageList::isFreeScan() const
{
    const AppMainCntlr* cntlr = mController();
    return cntlr && cntlr->curScanModeType() == 0;
}

void PelMainWindowPageList::movePage(int from, int to)
{
    if (AppMainCntlr* cntlr = mController())
        cntlr->moveImgInfo(from, to);
}

std::optional<QVariantMap> PelMainWindowPageList::takePageAtIndex(int index)
{
    AppMainCntlr* cntlr = mController();
    if (!cntlr)
        return std::nullopt;
    // The record is read first: only its rotation can change in between (on this thread).
    std::optional<QVariantMap> page = cntlr->imgInfoAtIndex(index);
    // A removal that fails also answers nothing, so the caller gets a record only when the
    // controller reports that the page has left the list.
    if (!page || !cntlr->removeImgInfoAtIndex(index))
        return std::nullopt;
    return page;
}
