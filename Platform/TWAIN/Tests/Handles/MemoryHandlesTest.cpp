/*
 * Checks the handle functions through their public calls: a handle points to a pointer to its
 * block, so tests read the data through *h. Between them the tests cover size, zeroing, nested
 * locks, resizing and the errors for handles that are null, foreign or already disposed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TWAIN/MemoryHandles.h"

namespace {

TEST(MemoryHandles, NewHandleClearIsZeroAndSized) {
  TW_HANDLE h = KdNewHandleClear(24);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(*h, nullptr);
  EXPECT_EQ(KdGetHandleSize(h), 24u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ((*h)[i], 0) << i;
  EXPECT_EQ(KdDisposeHandle(h), kdNoErr);
}

TEST(MemoryHandles, LockGivesTheBlockAndBlocksResizing) {
  TW_HANDLE h = KdNewHandle(8);
  ASSERT_NE(h, nullptr);
  char* p = KdHLock(h);
  EXPECT_EQ(p, *h);
  EXPECT_EQ(KdHLock(h), p);  // locks nest
  // A refused resize must leave the size at 8, which is checked below.
  EXPECT_EQ(KdSetHandleSize(h, 64), kdMemLockedErr);
  EXPECT_EQ(KdMemError(), kdMemLockedErr);
  EXPECT_EQ(KdGetHandleSize(h), 8u);
  EXPECT_EQ(KdHUnlock(h), kdNoErr);
  // Two locks need two unlocks; after the first, one is still held.
  EXPECT_EQ(KdSetHandleSize(h, 64), kdMemLockedErr);  // still locked once
  EXPECT_EQ(KdHUnlock(h), kdNoErr);
  EXPECT_EQ(KdSetHandleSize(h, 64), kdNoErr);
  EXPECT_EQ(KdDisposeHandle(h), kdNoErr);
}

TEST(MemoryHandles, ResizeKeepsContentsAndZeroesTheGrowth) {
  TW_HANDLE h = KdNewHandle(4);
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, "abcd", 4);
  // *h is read afresh after each resize, because growing from 4 to 4096 bytes may move the block.
  ASSERT_EQ(KdSetHandleSize(h, 4096), kdNoErr);
  EXPECT_EQ(KdGetHandleSize(h), 4096u);
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
  for (int i = 4; i < 4096; ++i) ASSERT_EQ((*h)[i], 0) << i;
  ASSERT_EQ(KdSetHandleSize(h, 2), kdNoErr);
  EXPECT_EQ(KdGetHandleSize(h), 2u);
  EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
  EXPECT_EQ(KdDisposeHandle(h), kdNoErr);
}

TEST(MemoryHandles, ZeroSizedBlockIsAValidHandle) {
  TW_HANDLE h = KdNewHandle(0);
  ASSERT_NE(h, nullptr);
  // Even with zero bytes the inner pointer is set, so an empty block differs from a failed
  // allocation.
  EXPECT_NE(*h, nullptr);
  EXPECT_EQ(KdGetHandleSize(h), 0u);
  EXPECT_EQ(KdDisposeHandle(h), kdNoErr);
}

TEST(MemoryHandles, BadHandlesAreRefusedNotFreed) {
  EXPECT_EQ(KdDisposeHandle(nullptr), kdNilHandleErr);
  EXPECT_EQ(KdGetHandleSize(nullptr), 0u);
  EXPECT_EQ(KdMemError(), kdNilHandleErr);
  EXPECT_EQ(KdHLock(nullptr), nullptr);

  char* block = nullptr;
  TW_HANDLE foreign = &block;  // a handle these functions did not make
  EXPECT_EQ(KdDisposeHandle(foreign), kdNilHandleErr);
  EXPECT_EQ(KdSetHandleSize(foreign, 10), kdNilHandleErr);
  EXPECT_EQ(KdHUnlock(foreign), kdNilHandleErr);

  TW_HANDLE h = KdNewHandle(16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(KdDisposeHandle(h), kdNoErr);
  EXPECT_EQ(KdDisposeHandle(h), kdNilHandleErr);  // twice
}

}  // namespace
