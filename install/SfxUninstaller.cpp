/*
 * Builds the uninstaller's bytes from the setup's program image followed by the mark, and
 * recognises an uninstaller by reading only its last bytes.
 */
#include "SfxUninstaller.h"

#include <cstring>

#include "framework/File.h"

bool SfxMakeUninstaller(const CString& setupPath, int64_t imageLength, std::string* bytes, CString* pError)
{
    CFile setup;
    CFileException error;
    if (!setup.Open(setupPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        *pError = error.GetErrorText();
        return false;
    }
    try {
        bytes->assign(static_cast<size_t>(imageLength), '\0');
        // A short read, or a length of zero or less, is reported as an unreadable image rather
        // than as a file error.
        if (imageLength <= 0 || setup.Read(&(*bytes)[0], static_cast<UINT>(imageLength)) != static_cast<UINT>(imageLength)) {
            *pError = setupPath + ": the program image cannot be read whole";
            return false;
        }
    } catch (const CFileException& e) {
        *pError = e.GetErrorText();
        return false;
    }
    // The mark goes last, where SfxIsUninstaller looks for it.
    bytes->append(SFX_UNINSTALL_MAGIC, SFX_UNINSTALL_MAGIC_LENGTH);
    return true;
}

bool SfxIsUninstaller(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    try {
        const int64_t length = file.GetLength();
        char tail[SFX_UNINSTALL_MAGIC_LENGTH];
        // Seek takes a LONG offset, so files longer than 0x7FFFFFFF bytes are refused rather than
        // seeked.
        if (length < SFX_UNINSTALL_MAGIC_LENGTH || length > 0x7FFFFFFF)
            return false;
        file.Seek(static_cast<LONG>(length - SFX_UNINSTALL_MAGIC_LENGTH), CFile::begin);
        return file.Read(tail, sizeof tail) == sizeof tail && std::memcmp(tail, SFX_UNINSTALL_MAGIC, sizeof tail) == 0;
    } catch (const CFileException&) {
        return false;
    }
}
