// An index from 64-bit hashes of keys to small numbers (a step's, an
// entry's), for hundreds of thousands of keys at some 8 to 16 bytes each,
// where a node-based map costs 36 and a set of the keys themselves some 100.
// It never holds the keys: the caller owns what the numbers name and tells
// equal hashes apart itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CHashIndex {
public:
    void Add(uint64_t hash, uint32_t value);
    // A value added under this hash that same(value) accepts, or -1. Callers
    // add a key once, so that at most one is accepted.
    template <class Same>
    int64_t Find(uint64_t hash, Same same) const
    {
        if (m_slots.empty())
            return -1;
        const uint32_t folded = Fold(hash);
        for (size_t at = folded & Mask(); m_slots[at].value != 0; at = (at + 1) & Mask())
            if (m_slots[at].hash == folded && same(m_slots[at].value - 1))
                return m_slots[at].value - 1;
        return -1;
    }
    size_t Size() const { return m_count; }
    void Clear();

private:
    struct Slot {
        uint32_t hash;
        uint32_t value;  // the value + 1; 0 is a free slot
    };
    static uint32_t Fold(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
    size_t Mask() const { return m_slots.size() - 1; }
    void Grow();

    std::vector<Slot> m_slots;  // a power of two, at most half full
    size_t m_count = 0;
};
