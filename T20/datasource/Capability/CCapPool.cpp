/*
 * Owns the capabilities in a map sorted by id. Table rows are turned into objects by container
 * type and stored through AppendCapability, which Merge also uses for its copies. Two pools are
 * compared by building the native container of each capability and matching the bytes, so the
 * comparison needs no knowledge of the concrete classes. Flattening is passed on to the installed
 * functions.
 */
#include "CCapPool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CCapArray.h"
#include "CCapContainer.h"
#include "CCapEnum.h"
#include "CCapOneValue.h"
#include "CCapRange.h"

namespace {

// The container type decides how the untyped desc is read, so a row must pair the two correctly:
// one item for a single value (used as both current and default), five packed items for a range,
// and a descriptor struct for an enumeration or array.
std::unique_ptr<CCapability> MakeCapability(const SMakeCapDesc& row) {
    const bool readOnly = row.readOnly != 0;
    switch (row.conType) {
    case TWON_ONEVALUE:
        return std::make_unique<CCapOneValue>(row.itemType, readOnly, row.desc, row.desc);
    case TWON_RANGE:
        return std::make_unique<CCapRange>(row.itemType, readOnly, row.desc);
    case TWON_ENUMERATION: {
        const auto* desc = static_cast<const SCapEnumDesc*>(row.desc);
        if (desc == nullptr) return std::make_unique<CCapEnum>(row.itemType, readOnly, nullptr, 0, 0, 0);
        return std::make_unique<CCapEnum>(row.itemType, readOnly, desc->values, desc->count, desc->currentIndex,
                                          desc->defaultIndex);
    }
    case TWON_ARRAY: {
        const auto* desc = static_cast<const SCapArrayDesc*>(row.desc);
        if (desc == nullptr) return std::make_unique<CCapArray>(row.itemType, readOnly, nullptr, 0);
        return std::make_unique<CCapArray>(row.itemType, readOnly, desc->values, desc->count);
    }
    default:
        return nullptr;
    }
}

// Container bytes of a capability, or none when the handle could not be made.
bool ContainerBytes(const CCapability& capability, std::vector<uint8_t>* out) {
    TW_HANDLE handle = capability.CreateNativeContainer();
    if (handle == nullptr) return false;
    {
        // The inner block ends the wrapper, and with it the lock, before the handle is disposed
        // of.
        CCapContainer container(handle);
        const uint8_t* bytes = container.At(0, container.Size());
        if (bytes != nullptr)
            out->assign(bytes, bytes + container.Size());
        else
            out->clear();
    }
    CCapContainer::Dispose(handle);
    return true;
}

}  // namespace

CCapPool::CCapPool() = default;
CCapPool::~CCapPool() = default;

// The pool keeps ownership. The pointer is good until the id is appended again or the pool is
// destroyed.
CCapability* CCapPool::GetCapability(uint16_t capId) const {
    auto it = mCapabilities.find(capId);
    return it == mCapabilities.end() ? nullptr : it->second.get();
}

void CCapPool::AppendCapability(uint16_t capId, std::unique_ptr<CCapability> capability) {
    if (!capability) return;
    mCapabilities[capId] = std::move(capability);
}

bool CCapPool::MakeCapabilities(const SMakeCapDesc* table, uint32_t count) {
    if (table == nullptr) return count == 0;
    try {
        for (uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<CCapability> capability = MakeCapability(table[i]);
            // A row of an unknown type is passed over without failing the table. When an id occurs
            // twice, the later row replaces the earlier one.
            if (capability) AppendCapability(table[i].capId, std::move(capability));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CCapPool::Merge(const CCapPool& other) {
    // If a copy cannot be made, Duplicate returns null and AppendCapability ignores it, so an
    // existing capability with that id stays in place.
    for (const auto& [capId, capability] : other.mCapabilities) AppendCapability(capId, capability->Duplicate());
}

bool CCapPool::IsEqualToCapValues(const CCapPool& other, const uint16_t* skipIds, int count) const {
    // Equal sizes let the loop below test only one iterator for its end.
    if (mCapabilities.size() != other.mCapabilities.size()) return false;
    auto skipped = [&](uint16_t capId) {
        return skipIds != nullptr && count > 0 && std::find(skipIds, skipIds + count, capId) != skipIds + count;
    };
    std::vector<uint8_t> mine;
    std::vector<uint8_t> theirs;
    for (auto a = mCapabilities.begin(), b = other.mCapabilities.begin(); a != mCapabilities.end(); ++a, ++b) {
        // Ids are compared before the skip list is consulted, so a skipped id must still be in
        // both pools: {1, 2} and {1, 3} differ even when 2 and 3 are skipped.
        if (a->first != b->first) return false;
        if (skipped(a->first)) continue;
        if (!ContainerBytes(*a->second, &mine) || !ContainerBytes(*b->second, &theirs)) return false;
        if (mine != theirs) return false;
    }
    return true;
}

std::vector<uint16_t> CCapPool::Ids() const {
    std::vector<uint16_t> ids;
    ids.reserve(mCapabilities.size());
    for (const auto& entry : mCapabilities) ids.push_back(entry.first);
    return ids;
}

std::vector<uint8_t> CCapPool::Flatten(int32_t* version) {
    // Without an installed function, version is not written.
    if (mFlatten == nullptr) return {};
    return mFlatten(this, version);
}

void CCapPool::Unflatten(const uint8_t* data, size_t size, int32_t version) {
    if (mUnflatten != nullptr) mUnflatten(this, data, size, version);
}
