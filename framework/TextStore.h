// Many short texts that live as long as their owner, kept end to end in
// blocks. A text costs its bytes, its NUL and a pointer, where a CString
// costs a heap block of its own and 24 to 32 bytes more: with 100,000 paths
// in a journal and in an installation's record, that overhead was most of
// the installer's memory.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/String.h"

class CTextStore {
public:
    CTextStore() = default;
    CTextStore(CTextStore&&) noexcept = default;
    CTextStore& operator=(CTextStore&&) noexcept = default;
    CTextStore(const CTextStore&) = delete;
    CTextStore& operator=(const CTextStore&) = delete;

    // A NUL-terminated copy of the bytes, which stays where it is until
    // Clear or the store's end.
    const char* Keep(const char* bytes, size_t length);
    const char* Keep(const CString& text) { return Keep(text.GetString(), static_cast<size_t>(text.GetLength())); }
    const char* Keep(const std::string& text) { return Keep(text.data(), text.size()); }
    void Clear();

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};
