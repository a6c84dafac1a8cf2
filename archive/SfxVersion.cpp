/*
 * Writes and reads the release version held in the stub's ".sfxver" section. SfxWriteVersion
 * locates the section in the stub's bytes through an in-memory reader and overwrites its first 64
 * bytes; SfxReadVersion locates it through the caller's reader and accepts only a matching tag, a
 * length within bounds and valid characters. Both sides apply SfxIsValidVersion.
 */
#include "SfxVersion.h"

#include <cstring>

#include "archive/SfxDigest.h"

namespace {

const char kTag[] = "SFXVERSN";
// 8: the tag without its terminating NUL, which is never stored.
const int kTagLength = sizeof(kTag) - 1;

}  // namespace

bool SfxIsValidVersion(const std::string& text)
{
    // Empty is refused because readers use empty to mean "not set".
    if (text.empty() || text.size() > static_cast<size_t>(SFX_VERSION_MAX_LENGTH))
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' ||
              c == '-' || c == '_'))
            return false;
    return true;
}

std::string SfxReadVersion(SfxReadAtFn read, void* context, int64_t fileLength)
{
    const SfxPeSection section = SfxFindPeSection(read, context, fileLength, SFX_VERSION_SECTION_NAME);
    unsigned char bytes[SFX_VERSION_SECTION_LENGTH];
    // Any failure, from a missing section to a foreign tag, gives empty rather than an error.
    if (!section.named || !section.inFile || section.rawSize < static_cast<uint32_t>(SFX_VERSION_SECTION_LENGTH) ||
        !read(context, section.rawAt, bytes, SFX_VERSION_SECTION_LENGTH) || std::memcmp(bytes, kTag, kTagLength) != 0)
        return std::string();
    const uint32_t length = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<uint32_t>(bytes[11]) << 24;
    // Checked before copying: 12 + 52 = 64, so the text stays inside bytes.
    if (length > static_cast<uint32_t>(SFX_VERSION_MAX_LENGTH))
        return std::string();
    const std::string text(reinterpret_cast<const char*>(bytes) + 12, length);
    return SfxIsValidVersion(text) ? text : std::string();
}

bool SfxWriteVersion(std::string* stub, const std::string& version)
{
    if (!SfxIsValidVersion(version))
        return false;
    SfxMemoryFile memory{stub->data(), static_cast<int64_t>(stub->size())};
    const SfxPeSection section = SfxFindPeSection(&SfxReadMemoryAt, &memory, memory.length, SFX_VERSION_SECTION_NAME);
    // Keeps the copy below inside the string even if the section header claims more raw data than
    // the stub holds.
    if (!section.named || !section.inFile || section.rawSize < static_cast<uint32_t>(SFX_VERSION_SECTION_LENGTH) ||
        section.rawAt + SFX_VERSION_SECTION_LENGTH > memory.length)
        return false;
    // Zeroed, so a short version written over a longer one leaves no old bytes after its text.
    unsigned char bytes[SFX_VERSION_SECTION_LENGTH] = {};
    std::memcpy(bytes, kTag, kTagLength);
    const uint32_t length = static_cast<uint32_t>(version.size());
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<unsigned char>(length >> (8 * i));
    std::memcpy(bytes + 12, version.data(), version.size());
    std::memcpy(&(*stub)[static_cast<size_t>(section.rawAt)], bytes, sizeof bytes);
    return true;
}
