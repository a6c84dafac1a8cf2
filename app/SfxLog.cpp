/*
 * Writes the setup's run record: Open creates the file and restarts the clock, Write stamps each
 * line with seconds since then and writes it as UTF-8, and SfxLog formats a printf line for the
 * shared state's log when one is open.
 */
#include "SfxLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/SfxAppState.h"
#include "framework/FileSystem.h"
#include "framework/Mbcs.h"

bool CSfxLog::Open(const CString& path, CString* why)
{
    Close();
    m_strPath = path;
    // The clock restarts on every Open, even a failing one, so the stamps count from the place
    // that finally took the record.
    m_start = std::chrono::steady_clock::now();
    CFileException error;
    if (m_file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::modeNoInherit, &error))
        return true;
    if (why)
        *why = FsErrorText(error.m_lOsError);
    return false;
}

void CSfxLog::Write(const CString& line)
{
    if (!m_file.IsOpen())
        return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    char stamp[32];
    // Width 8 with three decimals: 2.5 seconds becomes "   2.500 ".
    std::snprintf(stamp, sizeof stamp, "%8.3f ", seconds);
    const std::string text = stamp + AfxUtf8FromText(AfxEscapeControls(line.str()).c_str()) + "\r\n";
    try {
        m_file.Write(text.data(), static_cast<UINT>(text.size()));
    } catch (const CFileException&) {
        // A full disk or a lost share: the record stops here, the run goes on.
        m_file.Abort();
    }
}

void CSfxLog::Close()
{
    try {
        m_file.Close();
    } catch (const CFileException&) {
        m_file.Abort();
    }
}

void SfxLog(const char* format, ...)
{
    CSfxAppState* app = AfxGetAppState();
    // Lines sent before StartLog sets m_pLog, or after every place failed to open, are dropped.
    if (!app || !app->m_pLog || !app->m_pLog->IsOpen())
        return;
    CString line;
    va_list args;
    va_start(args, format);
    line.FormatV(format, args);
    va_end(args);
    app->m_pLog->Write(line);
}
