// The module's TWAIN entry, called by the Data Source Manager on the host's thread.
#pragma once

#include "DataSourceExport.h"
#include "kd/Twain.h"

extern "C" KD_DS_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                           TW_MEMREF pData);
