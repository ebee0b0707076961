/*
 * Combines a process-wide override with a processor query: a stored 0 answers false at once, and
 * other values leave the answer to the processor.
 */
#include "Calibration/SSE2Feature.h"

#include <atomic>

namespace Kdi {

namespace {

// Relaxed access is enough because no other data depends on this flag.
std::atomic<int> g_override{-1};

bool processorHasSSE2() {
#if defined(__x86_64__) || defined(_M_X64)
  return true;
#elif defined(__i386__)
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

}  // namespace

bool IsSSE2FeatureAvailable() {
  const int forced = g_override.load(std::memory_order_relaxed);
  if (forced == 0) return false;
  return processorHasSSE2();
}

void SetSSE2FeatureOverride(int forced) {
  g_override.store(forced < 0 ? -1 : (forced ? 1 : 0), std::memory_order_relaxed);
}

}  // namespace Kdi
