// Test-only triplets of the fake data source, reached through the manager like any other.
#pragma once

#include "kd/Twain.h"

// DG_CONTROL / FAKE_DAT_PROBE / MSG_GET fills a FakeProbe.
inline constexpr TW_UINT16 FAKE_DAT_PROBE = DAT_CUSTOMBASE + 1;
// DG_CONTROL / FAKE_DAT_INVOKE / MSG_SET: pData is a TW_UINT16 message that the source
// sends to its host through MSG_INVOKE_CALLBACK; the result is the manager's.
inline constexpr TW_UINT16 FAKE_DAT_INVOKE = DAT_CUSTOMBASE + 2;

struct FakeProbe {
  TW_IDENTITY lastOrigin;  // origin of the call before this one
  TW_UINT32 lastDG;
  TW_UINT16 lastDAT;
  TW_UINT16 lastMSG;
  TW_INT32 opens;
  TW_INT32 closes;
  TW_INT32 identityRequests;
  TW_UINT32 lastSetValue;  // Item of the last MSG_SET one-value container
};

inline constexpr TW_INT32 FAKE_IMAGE_WIDTH = 1234;
inline constexpr TW_INT32 FAKE_IMAGE_LENGTH = 99;
