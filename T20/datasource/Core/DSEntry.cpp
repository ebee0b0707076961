// The module's TWAIN entry.
#include "Core/DSEntry.h"

#include "Core/CDataSource.h"

extern "C" TW_UINT16 DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
    CDataSource::SEntryGuard guard;
    CDataSource* source = CDataSource::CurrentDataSource();
    if (source == nullptr) return TWRC_FAILURE;
    TripletHandler handler = source->GetTripletHandler(DG, DAT, MSG);
    // Without a handler nothing has run yet, so the condition code is set here.
    if (handler == nullptr) return source->SetConditionCode(TWCC_BADPROTOCOL, TWRC_FAILURE);
    const TW_UINT16 rc = handler(source, pOrigin, pData);
    // Failure and check-status keep whatever condition code the handler left for the host to
    // fetch. After CLOSEDS the source is not touched again, whatever the result.
    const bool closed = DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_CLOSEDS;
    if (!closed && rc != TWRC_FAILURE && rc != TWRC_CHECKSTATUS) source->SetConditionCode(TWCC_SUCCESS, rc);
    return rc;
}
