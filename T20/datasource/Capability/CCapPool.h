// Every capability of the open data source, keyed by its 16-bit id. The pool is built from
// description tables, can be merged with another pool and compared with one, and leaves
// its flattened record (the stored form of a complete set of settings) to the operations
// the device layer installs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "CCapability.h"

class KD_CAP_EXPORT CCapPool {
public:
    // Writes the pool's record and its version; an empty result means none.
    using FlattenFunction = std::vector<uint8_t> (*)(CCapPool* pool, int32_t* version);
    // Loads a record of the given version into the pool.
    using UnflattenFunction = void (*)(CCapPool* pool, const uint8_t* data, size_t size, int32_t version);

    CCapPool();
    ~CCapPool();

    CCapPool(const CCapPool&) = delete;
    CCapPool& operator=(const CCapPool&) = delete;

    CCapability* GetCapability(uint16_t capId) const;
    // Takes ownership; a capability already under capId is destroyed and replaced. No
    // object: nothing happens.
    void AppendCapability(uint16_t capId, std::unique_ptr<CCapability> capability);
    // Builds one capability per row (rows of other container types are skipped). False
    // when memory runs out; the rows built before stay.
    bool MakeCapabilities(const SMakeCapDesc* table, uint32_t count);
    // Copies of every capability of other, replacing those with the same id.
    void Merge(const CCapPool& other);
    // Same ids in the same order and, except for the ids in skipIds, containers with the
    // same size and bytes.
    bool IsEqualToCapValues(const CCapPool& other, const uint16_t* skipIds, int count) const;

    size_t Count() const { return mCapabilities.size(); }
    // Ids in ascending order.
    std::vector<uint16_t> Ids() const;

    void SetFlatteningFunction(FlattenFunction function) { mFlatten = function; }
    void SetUnflatteningFunction(UnflattenFunction function) { mUnflatten = function; }
    FlattenFunction GetFlatteningFunction() const { return mFlatten; }
    UnflattenFunction GetUnflatteningFunction() const { return mUnflatten; }
    // The flattening operation's record, or none (empty) without one.
    std::vector<uint8_t> Flatten(int32_t* version);
    void Unflatten(const uint8_t* data, size_t size, int32_t version);

private:
    std::map<uint16_t, std::unique_ptr<CCapability>> mCapabilities;
    FlattenFunction mFlatten = nullptr;
    UnflattenFunction mUnflatten = nullptr;
};
