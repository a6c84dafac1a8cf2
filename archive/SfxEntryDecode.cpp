#include "archive/SfxEntryDecode.h"

#include "archive/SfxArchive.h"
#include "framework/FileSystem.h"
#include "install/SfxUndo.h"
#include "lzari/LzariCodeFile.h"

namespace {

const char* CodecFailureText(int codecResult)
{
    switch (codecResult) {
    case LZARI_ERR_OPEN_INPUT: return "cannot reopen the packed temporary file";
    case LZARI_ERR_OPEN_OUTPUT: return "cannot create the file";
    case LZARI_ERR_TRUNCATED: return "the packed data is cut short";
    case LZARI_ERR_BAD_END: return "the packed data does not end where its stream ends";
    case LZARI_ERR_READ: return "read error while decoding";
    case LZARI_ERR_WRITE: return "write error while decoding (disk full?)";
    case LZARI_ERR_CANCELLED: return "interrupted";
    default: return "decoding failed";
    }
}

int ResultFromCodec(int codecResult)
{
    switch (codecResult) {
    case LZARI_OK: return SFX_OK;
    case LZARI_ERR_TRUNCATED:
    case LZARI_ERR_BAD_END: return SFX_ERR_DAMAGED;
    case LZARI_ERR_OPEN_OUTPUT: return SFX_ERR_CREATE_OUTPUT;
    case LZARI_ERR_CANCELLED: return SFX_ERR_CANCELLED;
    default: return SFX_ERR_FILE_IO;
    }
}

SfxDecodeOutcome Failure(int result, const CString& text, long osError)
{
    SfxDecodeOutcome outcome;
    outcome.result = result;
    outcome.errorText = text;
    outcome.osError = osError;
    return outcome;
}

// The entry's packed bytes into the temporary file, in the archive's
// small reads; the temporary file is removed when this fails.
SfxDecodeOutcome CopyPayload(CFile& archive, const SfxEntry& entry, const CString& tempPath, SfxPulseFn pfnPulse,
                             void* pContext)
{
    // A link, FIFO or device planted at the temporary name is replaced,
    // never written through.
    if (FsIsSpecialFile(tempPath))
        FsDeleteFile(tempPath);
    CFile temp;
    CFileException openError;
    if (!temp.Open(tempPath, CFile::modeCreate | CFile::modeWrite, &openError))
        return Failure(SFX_ERR_CREATE_OUTPUT, openError.GetErrorText(), openError.m_lOsError);
    SfxDecodeOutcome outcome;
    try {
        archive.Seek(entry.m_nOffset, CFile::begin);
        char buffer[SFX_COPY_CHUNK];
        int32_t copied = 0;
        for (int chunk = 1; copied < entry.m_nPackedSize; ++chunk) {
            const int32_t left = entry.m_nPackedSize - copied;
            const UINT want = static_cast<UINT>(left < SFX_COPY_CHUNK ? left : SFX_COPY_CHUNK);
            const UINT got = archive.Read(buffer, want);
            if (got == 0) {
                // The archive ended before the payload did (it changed under us).
                outcome = Failure(SFX_ERR_DAMAGED, archive.GetFilePath() + ": payload runs past the end of the file", 0);
                break;
            }
            temp.Write(buffer, got);
            copied += static_cast<int32_t>(got);
            if (chunk % 64 == 0 && pfnPulse && !pfnPulse(pContext)) {
                outcome = Failure(SFX_ERR_CANCELLED, CString(), 0);
                break;
            }
        }
        if (outcome.result == SFX_OK)
            temp.Close();
    } catch (const CFileException& e) {
        outcome = Failure(SFX_ERR_FILE_IO, e.GetErrorText(), e.m_lOsError);
    }
    if (outcome.result != SFX_OK) {
        temp.Abort();
        FsDeleteFile(tempPath);
    }
    return outcome;
}

struct Seen {
    bool hashing = false;
    std::atomic<uint64_t>* decoded = nullptr;
    CSha256 hash;
    uint64_t size = 0;
};

void SeeOutput(const unsigned char* data, size_t size, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    if (seen->hashing)
        seen->hash.Update(data, size);
    if (seen->decoded)
        seen->decoded->fetch_add(size, std::memory_order_relaxed);
    seen->size += size;
}

}  // namespace

SfxDecodeOutcome SfxDecodeEntry(CFile& archive, const SfxEntry& entry, const CString& tempPath, bool wantDigest,
                                SfxPulseFn pfnPulse, void* pContext, std::atomic<uint64_t>* pDecoded)
{
    const CString finalPath = CSfxUndo::FinalPath(tempPath);
    const CString newPath = CSfxUndo::NewPath(finalPath);
    SfxDecodeOutcome outcome = CopyPayload(archive, entry, tempPath, pfnPulse, pContext);
    if (outcome.result != SFX_OK)
        return outcome;
    // The new content is whole in NAME.zun before the earlier file moves.
    // A link, FIFO or device planted there is replaced, never written through.
    if (FsIsSpecialFile(newPath))
        FsDeleteFile(newPath);
    Seen seen;
    seen.hashing = wantDigest;
    seen.decoded = pDecoded;
    const int decoded =
        LzariCodeFile(tempPath, newPath, false, pfnPulse, pContext, wantDigest || pDecoded ? SeeOutput : nullptr, &seen);
    FsDeleteFile(tempPath);
    if (decoded != LZARI_OK) {
        // A file that was not decoded whole must not pass for an installed one.
        FsDeleteFile(newPath);
        return Failure(ResultFromCodec(decoded), finalPath + ": " + CodecFailureText(decoded), 0);
    }
    FsStartFlushFile(newPath);  // on its way to the disk while the next entry decodes
    outcome.size = seen.size;
    if (wantDigest)
        outcome.digest = seen.hash.Finish();
    return outcome;
}
