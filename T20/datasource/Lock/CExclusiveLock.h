// The scanner lock shared by every process that loads the data source: TWAIN hosts hold it
// from OPENDS to CLOSEDS, the menu-bar agent's key poll for one short query. Only one holder
// at a time may talk to the scanner.
//
// The lock is an exclusive flock() on a file named after the lock in a folder that only the
// user can reach (kesto-t20/ in the user's private runtime folder, kd/RuntimeFolder.h:
// $XDG_RUNTIME_DIR or a folder in the home, mode 0700 and owned by the user, or no lock at
// all). The file is created 0600 and never truncated, and
// neither the folder nor the file may be a symbolic link. The kernel drops the lock with the
// holder's last descriptor, so a holder that dies never leaves the scanner locked.
//
// Each lock object opens the file on its own, so the lock is not re-entrant: a second lock
// object in the process that holds the lock finds it held, as another process would.
#pragma once

#include <cstdint>
#include <string>

#include "DataSourceExport.h"

struct SExclusiveLock;

extern "C" {

// A lock object for the named lock (letters, digits, '_', '-', '.'; not "." or ".."), or
// null when the folder or the file cannot be made safely.
KD_DS_EXPORT SExclusiveLock* CreateExclusiveLockObject(const char* name);
// 1 when this object now holds the lock, 0 when another holder has it (or no object).
// Never blocks on a held lock; wait only decides whether an interrupted attempt is retried.
KD_DS_EXPORT uint8_t LockObject(SExclusiveLock* lock, uint8_t wait);
// Releases the lock when this object holds it. Always 0.
KD_DS_EXPORT int32_t UnlockObject(SExclusiveLock* lock);
// Releases a held lock and frees the object; the file stays.
KD_DS_EXPORT void DestroyExclusiveLockObject(SExclusiveLock* lock);

}  // extern "C"

// The folder the lock files live in (created on demand); empty when no safe folder exists.
std::string ExclusiveLockFolder();

// Name of the scanner's lock.
inline constexpr const char* kScannerLockName = "t_20";
