// What the reader finds in a setup: the directory's records, and where the
// directory and the archive lie in the file. A plain view with no engine
// behind it, so that the digests and the installation's transaction read
// the directory without reaching back into the reader.
#pragma once
#include <cstdint>

#include "framework/String.h"

// One directory record. Its name is kept by whoever read the directory (the
// reader keeps every name end to end, not in a string each), and lives as
// long as that reader's directory.
struct SfxEntry {
    const char* m_pName = "";  // stored name, still with its 4-byte suffix; NUL-terminated
    int32_t m_nNameLength = 0;
    int32_t m_nPackedSize = 0;
    int32_t m_nOffset = 0;

    CString GetName() const { return CString(m_pName, m_nNameLength); }
};

struct SfxDirectory {
    const SfxEntry* entries = nullptr;
    int count = 0;
    int64_t directoryStart = 0;  // where the directory records begin
    int64_t archiveEnd = 0;      // the archive's end (a certificate table may follow)

    const SfxEntry& Entry(int index) const { return entries[index]; }
};
