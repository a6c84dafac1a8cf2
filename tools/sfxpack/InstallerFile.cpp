/*
 * Opens a setup through the installer's own archive reader and gathers what listing and comparing
 * need: a table of entries, where the program image ends, the certificate table, the digest
 * section and the version. Open must succeed first: it creates the archive, the digest section and
 * the read stream that every other method here uses. CheckImageChecksum and Decode both move that
 * stream's position, so each one seeks before it reads. EntrySink is the codec's output during
 * Decode; it counts bytes, polls for an interrupt and moves the progress line. The free functions
 * turn archive and digest state into text, compare byte ranges, and announce large setups.
 */
#include "InstallerFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Host.h"
#include "HostText.h"
#include "PackEntries.h"
#include "Tool.h"
#include "archive/SfxArchive.h"
#include "archive/SfxVersion.h"
#include "framework/FileSystem.h"
#include "lzari/LzariCodec.h"

namespace fs = std::filesystem;

namespace sfxpack {

namespace {

// Adapter for the section and version readers, whose context is the FILE*; true only when all
// length bytes were read at offset, and false at once for a negative offset or length.
bool ReadStreamAt(void* context, int64_t offset, void* buffer, int length)
{
    FILE* stream = static_cast<FILE*>(context);
    return offset >= 0 && length >= 0 && host::Seek(stream, static_cast<uint64_t>(offset)) &&
           std::fread(buffer, 1, static_cast<size_t>(length), stream) == static_cast<size_t>(length);
}

}  // namespace

InstallerFile::~InstallerFile()
{
    if (m_file)
        std::fclose(m_file);
}

bool InstallerFile::Open(const fs::path& setup, std::string* error)
{
    m_path = setup;
    if (!m_setupPath.Open(setup, error))
        return false;
    // The reader of the installer itself decides what is an archive.
    m_archive = std::make_unique<CSfxArchive>();
    CSfxArchive* archive = m_archive.get();
    // On failure the message names the file, the reader's verdict and, when the reader named one,
    // the damaged entry.
    const int result = archive->ReadDirectory(m_setupPath.Ansi());
    if (result != SFX_OK) {
        *error = Printable(setup) + ": " + SfxResultText(result) + DamagedEntryText(*archive);
        return false;
    }
    // The very file whose directory was just read, even should the name
    // now stand for another.
    m_file = FsOpenStream(m_setupPath.Ansi(), "rb");
    if (!m_file) {
        *error = Printable(setup) + ": cannot open for reading";
        return false;
    }
    m_digests = std::make_unique<SfxDigestSection>();
    // The file's length, found by seeking to the end; -1 when either seek fails, and that is what
    // the digest and version readers are given.
    const int64_t length = host::Seek(m_file, 0) && std::fseek(m_file, 0, SEEK_END) == 0 ? host::Tell(m_file) : -1;
    SfxReadDigestSection(&ReadStreamAt, m_file, length, m_digests.get());
    m_version = SfxReadVersion(&ReadStreamAt, m_file, length);
    m_entries.clear();
    m_tableOffset = archive->GetCertificateTableOffset();
    m_tableSize = archive->GetCertificateTableSize();
    // Lowered to the smallest entry offset below, so a setup with no entries reports UINT32_MAX as
    // its image end.
    m_imageEnd = UINT32_MAX;
    for (int i = 0; i < archive->GetEntryCount(); ++i) {
        const SfxEntry& entry = archive->GetEntry(i);
        ListedEntry listed;
        listed.index = i;
        listed.storedName = entry.GetName().str();
        listed.offset = static_cast<uint32_t>(entry.m_nOffset);
        listed.packedSize = static_cast<uint32_t>(entry.m_nPackedSize);
        unsigned char b[4];
        // The first four bytes of a packed stream are its unpacked length, little-endian: bytes 00
        // 10 00 00 give 4096. A stream shorter than four bytes, or one that cannot be read, keeps
        // -1.
        if (listed.packedSize >= 4 && host::Seek(m_file, listed.offset) && std::fread(b, 1, 4, m_file) == 4)
            listed.unpackedSize = int64_t(b[0]) | (int64_t(b[1]) << 8) | (int64_t(b[2]) << 16) | (int64_t(b[3]) << 24);
        m_imageEnd = std::min(m_imageEnd, listed.offset);
        m_entries.push_back(listed);
    }
    return true;
}

int InstallerFile::CheckDigests(int* badEntry)
{
    *badEntry = -1;
    CFile file;
    // A second handle of its own, opened with shareDenyWrite, for the installer's digest routine.
    if (!file.Open(m_setupPath.Ansi(), CFile::modeRead | CFile::shareDenyWrite))
        return SFX_ERR_OPEN_SELF;
    // The callback keeps the check running until an interrupt is seen.
    return SfxCheckDigests(file, m_archive->GetDirectory(), nullptr, [](void*) { return !Interrupted(); }, nullptr, badEntry,
                           DefaultThreadCount());
}

InstallerFile::ImageChecksum InstallerFile::CheckImageChecksum()
{
    const int64_t at = m_digests->checksumAt;
    unsigned char stored[4];
    // A negative position means the image has no CheckSum field; a field that cannot be read is
    // reported apart from a missing one.
    if (at < 0 || std::fseek(m_file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(stored, 1, 4, m_file) != 4)
        return at < 0 ? CHECKSUM_NONE : CHECKSUM_UNREADABLE;
    const uint32_t expected = uint32_t(stored[0]) | uint32_t(stored[1]) << 8 | uint32_t(stored[2]) << 16 | uint32_t(stored[3]) << 24;
    if (expected == 0)
        return CHECKSUM_NONE;  // the linker wrote none: nothing to check
    std::rewind(m_file);
    CSfxPeChecksum sum;
    unsigned char buffer[1 << 16];
    int64_t offset = 0;
    // Each chunk zeroes whatever part of the four field bytes it holds, so a field that straddles
    // two chunks is handled. With at = 65534, the first chunk clears buffer[65534] and
    // buffer[65535], and the next chunk, at offset 65536, clears buffer[0] and buffer[1].
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0; offset += static_cast<int64_t>(n)) {
        // The CheckSum field counts as zero.
        for (int64_t k = std::max(at, offset); k < std::min(at + 4, offset + static_cast<int64_t>(n)); ++k)
            buffer[k - offset] = 0;
        sum.Add(offset, buffer, n);
    }
    if (std::ferror(m_file))
        return CHECKSUM_UNREADABLE;
    // Finish is given the total number of bytes summed.
    if (sum.Finish(offset) == expected)
        return CHECKSUM_MATCHES;
    return CHECKSUM_DIFFERS;
}

bool EntrySink::Write(const unsigned char* data, size_t size)
{
    // Checked before Take, so an interrupt stops every sink and WasInterrupted tells it apart from
    // a sink that refused the bytes.
    if (Interrupted()) {
        m_interrupted = true;
        return false;
    }
    if (!Take(data, size))
        return false;
    m_taken += size;
    // Progress is counted only when a line is attached; m_taken grows either way.
    if (m_progress && m_progress->line) {
        m_progress->bytesDone += size;
        m_progress->line->Show(m_progress->entriesDone, m_progress->entriesTotal, m_progress->bytesDone,
                               m_progress->bytesTotal);
    }
    return true;
}

CLzariCodec::Status InstallerFile::Decode(const ListedEntry& entry, CLzariSink* sink)
{
    // The codec reads from the shared stream wherever it stands, so the seek puts it at the
    // entry's first packed byte.
    if (!host::Seek(m_file, entry.offset))
        return CLzariCodec::STATUS_READ_ERROR;
    const auto codec = std::make_unique<CLzariCodec>();
    codec->m_pIn = m_file;
    codec->m_pSink = sink;
    // The stream is its packed bytes and no more, as when the installer
    // copies them into a file of their own.
    codec->SetInputLimit(entry.packedSize);
    codec->Decode();
    return codec->GetStatus();
}

std::string DamagedEntryText(const CSfxArchive& archive)
{
    // A negative index means the reader named no entry, and the text is then empty.
    const int bad = archive.GetDamagedEntry();
    if (bad < 0)
        return std::string();
    const CString& reason = archive.GetLastErrorText();
    // Stored names are GBK and are turned into UTF-8 for the message; the reason is added only
    // when the archive gave one.
    return " (entry " + std::to_string(bad) + ", " + Utf8FromGbk(archive.GetEntry(bad).GetName().str()) +
           (reason.IsEmpty() ? std::string() : ": " + reason.str()) + ")";
}

std::string DigestsText(const SfxDigestSection& digests)
{
    // Any state other than the two named here reads as "no digests".
    switch (digests.state) {
    case SFX_DIGESTS_PRESENT: return "digests: SHA-256 of each entry and of the directory";
    case SFX_DIGESTS_DAMAGED: return "digests: the digest section is damaged";
    default: return "no digests";
    }
}

std::string SignatureText(uint32_t certificateTableSize)
{
    return certificateTableSize ? "signed, certificate table " + std::to_string(certificateTableSize) + " bytes"
                                : std::string("not signed");
}

bool SameBytes(FILE* a, uint64_t aStart, FILE* b, uint64_t bStart, uint64_t length)
{
    // Both streams are compared in 32 KiB steps; with a length of 0 the result is true as soon as
    // both seeks succeed.
    if (!host::Seek(a, aStart) || !host::Seek(b, bStart))
        return false;
    char bufferA[1 << 15], bufferB[1 << 15];
    while (length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, sizeof bufferA));
        if (std::fread(bufferA, 1, want, a) != want || std::fread(bufferB, 1, want, b) != want)
            return false;
        if (std::memcmp(bufferA, bufferB, want) != 0)
            return false;
        length -= want;
    }
    return true;
}

// Setups that unpack to this much or more are announced before the work
// starts: the codec decodes program files at about 50 MB a second, so
// that is a wait of five seconds or more, and a hand-made setup may claim
// far more than its own size.
namespace {

constexpr uint64_t kLargeUnpacked = uint64_t(256) << 20;

}  // namespace

uint64_t UnpackedTotal(const std::vector<ListedEntry>& entries)
{
    uint64_t total = 0;
    // Entries whose length field could not be read (-1) add nothing to the total.
    for (const ListedEntry& e : entries)
        if (e.unpackedSize > 0)
            total += static_cast<uint64_t>(e.unpackedSize);
    return total;
}

void AnnounceIfLarge(const fs::path& setup, size_t entries, uint64_t unpacked, const std::string& more)
{
    if (unpacked < kLargeUnpacked)
        return;
    std::printf("%s: %zu entries, %s unpacked%s\n", Printable(setup).c_str(), entries, FormatBytes(unpacked).c_str(),
                more.c_str());
    // Flushed so that the line shows before the long work begins, even when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace sfxpack
