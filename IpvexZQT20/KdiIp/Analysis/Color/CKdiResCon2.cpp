/*
 * Draws lines from the store returned by Store(), which a derived class can replace, and passes
 * them to the base reducer's TakeLine.
 */
#include "Analysis/Color/CKdiResCon2.h"

#include <memory>

#include "Analysis/Color/CLineIterator.h"

void CKdiResCon2::option_init(const uint8_t* table, int32_t n, uint8_t dark, uint32_t fill) {
    Store().option_init(table, n, dark, fill);
}

void CKdiResCon2::image(const tagKDIIMAGEINFO* strip) {
    std::unique_ptr<CLineIterator> it(Store().set_partialImage(strip));
    if (!it) return;
    while (it->IsNext()) {
        // Lines are still drawn once the result is full, so the store consumes the rest of the
        // strip.
        if (!IsFull()) TakeLine(it->ptr(), it->width());
        it->Next();
    }
}
