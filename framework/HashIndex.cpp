/*
 * An open-addressed table with linear probing over 32-bit folded hashes; Add doubles the table
 * before it passes half full, and Grow reinserts each used slot.
 */
#include "framework/HashIndex.h"

void CHashIndex::Add(uint64_t hash, uint32_t value)
{
    // With 16 slots, the ninth Add sees 18 > 16 and doubles first.
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    const uint32_t folded = Fold(hash);
    size_t at = folded & Mask();
    while (m_slots[at].value != 0)
        at = (at + 1) & Mask();
    m_slots[at] = {folded, value + 1};
    ++m_count;
}

void CHashIndex::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, 0});
    for (const Slot& slot : old) {
        if (slot.value == 0)
            continue;
        size_t at = slot.hash & Mask();
        while (m_slots[at].value != 0)
            at = (at + 1) & Mask();
        m_slots[at] = slot;
    }
}

void CHashIndex::Clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_count = 0;
}
