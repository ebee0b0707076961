// Reading a fuzz input as a stream of choices. Every read past the end answers zero, so a
// harness never has to check lengths and a short input simply ends its run early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kdfuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool empty() const { return mAt >= mSize; }
    size_t left() const { return mAt < mSize ? mSize - mAt : 0; }

    uint8_t byte() { return mAt < mSize ? mData[mAt++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    // lo .. hi inclusive.
    int32_t range(int32_t lo, int32_t hi) {
        const uint32_t span = uint32_t(hi - lo) + 1;
        return lo + int32_t(u32() % span);
    }
    // Up to n bytes into out, the rest zero; answers the bytes taken.
    size_t bytes(void* out, size_t n) {
        const size_t take = n < left() ? n : left();
        if (take > 0) std::memcpy(out, mData + mAt, take);
        if (take < n) std::memset(static_cast<uint8_t*>(out) + take, 0, n - take);
        mAt += take;
        return take;
    }
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> r(mData + mAt, mData + mSize);
        mAt = mSize;
        return r;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

}  // namespace kdfuzz

// Every harness defines both: the libFuzzer entry, and the valid inputs its bounded run
// starts from (and that --write-seeds gives a libFuzzer corpus).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> kdFuzzSeeds();
