// Orvex in Apps & features: the entry under the current user's
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvex
// (the setup runs with the user's rights; HKCU is not redirected for a
// 32-bit program), which winget and Intune read as well, and the
// Start-menu shortcut beside the desktop one.
#pragma once
#include "framework/String.h"

extern const char* const SFX_UNINSTALL_KEY;

// After a successful installation into folder (no trailing backslash):
// the entry written anew with every value (a reinstallation updates it),
// the size taken from the installation's record. False when the key cannot
// be written; the installation itself stands.
bool SfxRegisterInstallation(const CString& folder, const CString& version);

// Removes the entry when it names this folder (another installation's
// stays). True when no entry for the folder is left.
bool SfxUnregisterInstallation(const CString& folder);

// The Start-menu shortcut "Orvex 高级通讯管理.lnk" to Rendo.exe in folder,
// made as the desktop one is; and its removal when it points there.
bool UpdateStartMenuShortcut(const CString& folder);
void RemoveStartMenuShortcut(const CString& folder);
