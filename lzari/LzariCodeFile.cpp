/*
 * Runs the codec from one stream to another and folds its status and the streams' error flags into
 * one result code. When decoding with a pulse or an observer, output goes through a sink that
 * writes each block to the file, shows it to the observer, then asks the pulse whether to go on.
 */
#include "lzari/LzariCodeFile.h"

#include <cstdio>

#include "framework/FileSystem.h"
#include "lzari/LzariCodec.h"

namespace {

// The output file, shown to the caller's observer and followed by its
// pulse after every block.
class CPulsedFileSink : public CLzariSink {
public:
    CPulsedFileSink(FILE* out, LzariPulseFn pfnPulse, void* pContext, LzariOutputFn pfnOutput, void* pOutputContext)
        : m_out(out), m_pfnPulse(pfnPulse), m_pContext(pContext), m_pfnOutput(pfnOutput), m_pOutputContext(pOutputContext)
    {
    }
    bool Write(const unsigned char* data, size_t size) override
    {
        if (std::fwrite(data, 1, size, m_out) != size)
            return false;
        if (m_pfnOutput)
            m_pfnOutput(data, size, m_pOutputContext);
        // A false answer makes Write fail, which the codec records as a write error; the flag lets
        // the caller tell a stop from a failed write.
        m_bCancelled = m_pfnPulse && !m_pfnPulse(m_pContext);
        return !m_bCancelled;
    }
    bool Cancelled() const { return m_bCancelled; }

private:
    FILE* m_out;
    LzariPulseFn m_pfnPulse;
    void* m_pContext;
    LzariOutputFn m_pfnOutput;
    void* m_pOutputContext;
    bool m_bCancelled = false;
};

}  // namespace

int LzariCodeFile(CString inputPath, CString outputPath, bool encode, LzariPulseFn pfnPulse, void* pContext,
                  LzariOutputFn pfnOutput, void* pOutputContext)
{
    FILE* in = FsOpenStream(inputPath, "rb");
    if (!in)
        return LZARI_ERR_OPEN_INPUT;
    FILE* out = FsOpenStream(outputPath, "wb");
    if (!out) {
        std::fclose(in);
        return LZARI_ERR_OPEN_OUTPUT;
    }

    CLzariCodec codec;
    codec.m_pIn = in;
    codec.m_pOut = out;
    CPulsedFileSink pulsed(out, pfnPulse, pContext, pfnOutput, pOutputContext);
    // Encoding never uses the sink, and with no callbacks the codec writes to the file itself.
    if ((pfnPulse || pfnOutput) && !encode)
        codec.m_pSink = &pulsed;
    if (encode)
        codec.Encode();
    else
        codec.Decode();
    const CLzariCodec::Status status = codec.GetStatus();
    // The error flags are read before the streams are closed, since a closed stream cannot be
    // asked.
    const bool readFailed = std::ferror(in) != 0;
    const bool writeFailed = std::ferror(out) != 0;
    std::fclose(in);
    // The last buffered bytes reach the file only here: a full disk shows up
    // as a failed close.
    const bool closeFailed = std::fclose(out) != 0;

    // Checked first: after a cancel the codec also reports a write error, which would hide the
    // stop.
    if (pulsed.Cancelled())
        return LZARI_ERR_CANCELLED;
    if (status == CLzariCodec::STATUS_READ_ERROR || readFailed)
        return LZARI_ERR_READ;
    if (status == CLzariCodec::STATUS_WRITE_ERROR || writeFailed || closeFailed)
        return LZARI_ERR_WRITE;
    if (status == CLzariCodec::STATUS_TRUNCATED)
        return LZARI_ERR_TRUNCATED;
    if (status == CLzariCodec::STATUS_BAD_END)
        return LZARI_ERR_BAD_END;
    return LZARI_OK;
}
