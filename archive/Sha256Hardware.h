// SHA-256's compression on x86's SHA extensions (Intel since Goldmont and
// Ice Lake, AMD since Zen): some four times the speed of the portable code,
// on the bytes the installer checks before its first write. Elsewhere, and
// on a processor without them, Available() is false and CSha256 keeps to
// its portable code.
#pragma once
#include <cstddef>
#include <cstdint>

// SHA-256's 64 round constants, kept once (Sha256.cpp) for both ways.
extern const uint32_t kSha256Rounds[64];

bool Sha256HardwareAvailable();
// state: the eight words of CSha256; `count` whole 64-byte blocks.
void Sha256HardwareBlocks(uint32_t state[8], const uint8_t* data, size_t count);
