// The uninstaller: the setup's own program image without its archive,
// followed by a mark of its own, written into the installation folder with
// the installation. The mark tells the program at start-up that it is the
// uninstaller; the installer's reader finds no archive in it (the archive's
// magic is not where it looks), so the file is never taken for a setup.
#pragma once
#include <cstdint>
#include <string>

#include "framework/String.h"

constexpr char SFX_UNINSTALLER_NAME[] = "OrvexUninstall.exe";
constexpr char SFX_UNINSTALL_MAGIC[] = "!DRAV_UNI!";
constexpr int SFX_UNINSTALL_MAGIC_LENGTH = sizeof(SFX_UNINSTALL_MAGIC) - 1;

// The uninstaller's bytes: the first imageLength bytes of the setup (its
// program image), then the mark. False, with the file error, when the
// setup cannot be read that far.
bool SfxMakeUninstaller(const CString& setupPath, int64_t imageLength, std::string* bytes, CString* pError);

// True when the file ends with the uninstaller's mark.
bool SfxIsUninstaller(const CString& path);
