#include "framework/TextStore.h"

#include <cstring>

namespace {
constexpr size_t kBlockSize = 64u << 10;
}

const char* CTextStore::Keep(const char* bytes, size_t length)
{
    const size_t need = length + 1;
    char* at;
    if (need > kBlockSize / 4) {
        // A long text has a block of its own, so that the current block's
        // room is not lost.
        m_blocks.emplace_back(new char[need]);
        at = m_blocks.back().get();
    } else {
        if (need > m_left) {
            m_blocks.emplace_back(new char[kBlockSize]);
            m_next = m_blocks.back().get();
            m_left = kBlockSize;
        }
        at = m_next;
        m_next += need;
        m_left -= need;
    }
    if (length)
        std::memcpy(at, bytes, length);
    at[length] = '\0';
    return at;
}

void CTextStore::Clear()
{
    m_blocks.clear();
    m_next = nullptr;
    m_left = 0;
}
