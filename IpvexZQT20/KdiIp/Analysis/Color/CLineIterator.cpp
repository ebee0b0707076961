/*
 * Holds no position of its own: the store's current line is the state, and stepping either has
 * calc replace it or clears it, which ends the loop.
 */
#include "Analysis/Color/CLineIterator.h"

#include "Analysis/Color/CStoreLine.h"

bool CLineIterator::IsNext() const { return m_store->Current() != nullptr; }

void CLineIterator::Next() {
    if (m_store->is_full())
        m_store->calc();
    else
        m_store->ClearCurrent();
}

const uint8_t* CLineIterator::ptr() const { return m_store->Current(); }

int32_t CLineIterator::width() const { return m_store->StripWidth(); }
