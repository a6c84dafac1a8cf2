/*
 * Turns a file error into one line of text, and reads a whole file through CFile, reporting an
 * open or read failure as that text instead of throwing.
 */
#include "File.h"

CString CFileException::GetErrorText() const
{
    // Causes with no case below, such as genericException or removeCurrentDir, keep this text.
    const char* what = "file error";
    switch (m_cause) {
    case fileNotFound: what = "file not found"; break;
    case badPath: what = "bad path"; break;
    case tooManyOpenFiles: what = "too many open files"; break;
    case accessDenied: what = "access denied"; break;
    case invalidFile: what = "invalid file"; break;
    case directoryFull: what = "directory full"; break;
    case badSeek: what = "seek failed"; break;
    case hardIO: what = "I/O error"; break;
    case sharingViolation: what = "sharing violation"; break;
    case lockViolation: what = "lock violation"; break;
    case diskFull: what = "disk full"; break;
    case endOfFile: what = "unexpected end of file"; break;
    default: break;
    }
    CString text;
    // For example, cause fileNotFound with os error 2 on file a.txt gives "a.txt: file not found
    // (os error 2)".
    text.Format("%s: %s (os error %ld)", m_strFileName.GetString(), what, m_lOsError);
    return text;
}

bool ReadWholeFile(const char* path, std::string* bytes, CString* pError)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        if (pError)
            *pError = error.GetErrorText();
        return false;
    }
    // Cleared only after the open succeeds; on a read failure, the bytes read so far are left in
    // place.
    bytes->clear();
    try {
        char buffer[4096];
        for (UINT n; (n = file.Read(buffer, sizeof buffer)) > 0;)
            bytes->append(buffer, n);
    } catch (const CFileException& e) {
        if (pError)
            *pError = e.GetErrorText();
        return false;
    }
    return true;
}
