// The processor-feature query that picks the SSE2 pixel cores. x86-64 always has SSE2, so
// the query answers true there unless a test forces the plain cores.
#pragma once

namespace Kdi {

// True when the processor has SSE2 and no override says otherwise.
bool IsSSE2FeatureAvailable();

// Test hook: 1 reports SSE2 present, 0 absent (the plain cores run), -1 asks the processor
// again. Forcing "present" on a processor without SSE2 is ignored.
void SetSSE2FeatureOverride(int forced);

}  // namespace Kdi
