#include "TextOrientationTable.h"

#include <atomic>

namespace Kdi::Ipvex {

namespace {
// Two slots so that a new table never overwrites the one a running step may be reading.
tagPGKFUNCTIONS sTables[2];
std::atomic<const tagPGKFUNCTIONS*> sActive{nullptr};
std::atomic<int> sNext{0};
}  // namespace

const tagPGKFUNCTIONS* pgkFunctions() { return sActive.load(std::memory_order_acquire); }

}  // namespace Kdi::Ipvex

int IpvexSetPgkFunctions(const Kdi::Ipvex::tagPGKFUNCTIONS* table) {
    using namespace Kdi::Ipvex;
    if (!table) {
        sActive.store(nullptr, std::memory_order_release);
        return 0;
    }
    if (table->ulSize != sizeof(tagPGKFUNCTIONS) || !table->changepath || !table->exmodeset ||
        !table->exopen || !table->submodeset || !table->spmake || !table->getFileSize ||
        !table->exclose || !table->spdetect)
        return -1;
    const int slot = sNext.fetch_xor(1);
    sTables[slot] = *table;
    sActive.store(&sTables[slot], std::memory_order_release);
    return 0;
}
