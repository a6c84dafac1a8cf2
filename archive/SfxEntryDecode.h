// One entry from the archive to NAME.zun: the part of unpacking that
// touches no shared state, so that it can run on any thread.
//
// The packed bytes are copied into the temporary file (the stored name,
// suffix included), decoded into NAME.zun, and the temporary file is
// removed. On any failure neither file is left behind.
#pragma once
#include <atomic>
#include <cstdint>

#include "archive/SfxDirectory.h"
#include "archive/SfxResult.h"
#include "archive/Sha256.h"
#include "framework/File.h"
#include "framework/String.h"

struct SfxDecodeOutcome {
    int result = SFX_OK;
    CString errorText;  // what failed and where; empty on success
    long osError = 0;   // the system's code for it, 0 when none
    // The installed content's size and digest (when asked for), taken as it
    // was decoded, with no second read.
    uint64_t size = 0;
    CSha256::Digest digest{};
};

// archive: open for reading, used only by this call while it runs.
// pfnPulse: called during the work; false stops it (SFX_ERR_CANCELLED).
// tempPath: the installation folder and the stored name.
// pDecoded: when set, each block of unpacked bytes is counted there as it
// is written, for a caller that shows how far one long entry has come.
SfxDecodeOutcome SfxDecodeEntry(CFile& archive, const SfxEntry& entry, const CString& tempPath, bool wantDigest,
                                SfxPulseFn pfnPulse, void* pContext, std::atomic<uint64_t>* pDecoded = nullptr);
