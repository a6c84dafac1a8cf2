// The release's version, which sfxpack build writes into a setup so that a
// release team sets it without rebuilding the stub. The stub reserves a PE
// section ".sfxver" (initialized data, zero as linked, as the digest
// section is), filled only when a version is given:
//
//   tag "SFXVERSN" (8) | length L (4, little-endian) | L bytes of text | zeros
//
// The text is 1 to 52 characters of 0-9, A-Z, a-z, '.', '+', '-' and '_'.
// A section left zero, or one that holds anything else, is "not set": the
// setup then names the stub's own version.
#pragma once
#include <cstdint>
#include <string>

#include "archive/SfxSignature.h"

#define SFX_VERSION_SECTION_NAME ".sfxver"  // a macro: the stub's section attribute takes it
constexpr int SFX_VERSION_SECTION_LENGTH = 64;
constexpr int SFX_VERSION_MAX_LENGTH = 52;

bool SfxIsValidVersion(const std::string& text);

// The version the image carries; empty when not set.
std::string SfxReadVersion(SfxReadAtFn pfnRead, void* pContext, int64_t fileLength);

// Writes the version into a stub's bytes. False when the text is no version
// or the stub has no version section.
bool SfxWriteVersion(std::string* stub, const std::string& version);
