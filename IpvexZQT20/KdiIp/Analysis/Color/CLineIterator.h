// Reads the lines a line store hands on during one strip.
#pragma once

#include <cstdint>

class CStoreLine;

class CLineIterator {
public:
    explicit CLineIterator(CStoreLine* store) : m_store(store) {}
    // True while the store has a current line.
    bool IsNext() const;
    // Moves to the next line: a full window makes one; otherwise the strip is used up.
    void Next();
    const uint8_t* ptr() const;
    int32_t width() const;

private:
    CStoreLine* m_store;
};
