// The section of the program image that sfxpack build fills with the
// digests of the archive behind it (layout in archive/SfxLayout.h). It is
// initialized data with its bytes in the file, never .bss, because sfxpack
// writes into those bytes; all zero here, so the stub stays the same bytes
// for the same sources. The engine reads it from the file, not from memory,
// so nothing refers to it: `used` keeps it.
#include "archive/SfxLayout.h"
#include "archive/SfxVersion.h"

extern const unsigned char g_sfxDigestSection[SFX_DIGEST_SECTION_LENGTH];
__attribute__((section(SFX_DIGEST_SECTION_NAME), used))
const unsigned char g_sfxDigestSection[SFX_DIGEST_SECTION_LENGTH] = {};

// The later digest section, for a setup of more than 256 entries.
extern const unsigned char g_sfxDigestSection2[SFX_DIGEST2_SECTION_LENGTH];
__attribute__((section(SFX_DIGEST2_SECTION_NAME), used))
const unsigned char g_sfxDigestSection2[SFX_DIGEST2_SECTION_LENGTH] = {};

// Likewise the release's version (archive/SfxVersion.h), filled by sfxpack
// build --version.
extern const unsigned char g_sfxVersionSection[SFX_VERSION_SECTION_LENGTH];
__attribute__((section(SFX_VERSION_SECTION_NAME), used))
const unsigned char g_sfxVersionSection[SFX_VERSION_SECTION_LENGTH] = {};
