// The TWAIN Data Source Manager.
//
// Data sources are bundles "<name>.ds" in the data-source folder, each holding a shared
// object that exports DS_Entry. The folder is "twain" beside this library (the installed
// lib/twain/), unless KdDSMSetDataSourceFolder names another. Modules are loaded when a
// host lists the sources and stay loaded for the life of the process.
//
// DSM_Entry with a null destination is a request to the manager:
//   DG_CONTROL/DAT_PARENT/MSG_OPENDSM, MSG_CLOSEDSM     open and close for one application;
//                                                       OPENDSM writes the application's Id
//   DG_CONTROL/DAT_IDENTITY/MSG_GETFIRST, MSG_GETNEXT   list the sources (TWRC_ENDOFLIST
//                                                       after the last); MSG_GETDEFAULT,
//                                                       MSG_USERSELECT give the first one
//   DG_CONTROL/DAT_IDENTITY/MSG_OPENDS, MSG_CLOSEDS     forwarded to the source named by
//                                                       the identity (its Id, or else its
//                                                       product name; empty = first source)
//   DG_CONTROL/DAT_STATUS/MSG_GET                       the manager's condition code
//   DG_CONTROL/DAT_CALLBACK/MSG_REGISTER_CALLBACK       the application's callback procedure
//   DG_CONTROL/DAT_CALLBACK/MSG_INVOKE_CALLBACK         from a source: calls its application's
//                                                       procedure at once (origin the source,
//                                                       destination the application,
//                                                       DG_CONTROL/DAT_NULL/the message) and
//                                                       returns the procedure's code
// With a destination, the triplet goes unchanged to that open source, with the caller's
// identity as origin. No lock is held while a source or a callback runs, so both may call
// DSM_Entry again from inside.
#pragma once

#include "TWAIN/TwainExport.h"
#include "kd/Twain.h"

extern "C" {

KD_TWAIN_EXPORT TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG,
                                   TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);

// Lists sources from `folder` from the next MSG_GETFIRST on; null or "" restores the
// default folder. Sources already open stay reachable.
KD_TWAIN_EXPORT void KdDSMSetDataSourceFolder(const char* folder);

// The folder the next listing reads (a pointer valid until the folder changes).
KD_TWAIN_EXPORT const char* KdDSMDataSourceFolder(void);

// Why the last bundle that could not be loaded was refused ("" when every bundle of the
// last listing loaded).
KD_TWAIN_EXPORT const char* KdDSMLastLoadError(void);

}  // extern "C"
