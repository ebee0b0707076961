#include "Core/ImgAlloc.h"

#include <cstring>
#include <new>

namespace Kdi::Ipvex::ImgAlloc {

namespace {
// Only tests set these; the pipeline runs one page at a time on one thread.
int g_skip = 0;
int g_fail = 0;

bool injectedFailure() {
    if (g_fail <= 0) return false;
    if (g_skip > 0) {
        --g_skip;
        return false;
    }
    --g_fail;
    return true;
}
}  // namespace

unsigned char* allocRaw(std::size_t n) {
    if (n == 0 || injectedFailure()) return nullptr;
    return new (std::nothrow) unsigned char[n];
}

unsigned char* allocZeroed(std::size_t n) {
    unsigned char* p = allocRaw(n);
    if (p) std::memset(p, 0, n);
    return p;
}

void release(unsigned char* p) { delete[] p; }

void failAllocations(int skip, int count) {
    g_skip = skip < 0 ? 0 : skip;
    g_fail = count < 0 ? 0 : count;
}

void resetFailures() {
    g_skip = 0;
    g_fail = 0;
}

}  // namespace Kdi::Ipvex::ImgAlloc
