// The host-neutral half of HostText.h; HostPosix.cpp and HostWin32.cpp hold
// the rest.
#include "HostText.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace sfxpack {

// Turns host names into the engine's GBK paths, turns GBK back into printable UTF-8, and makes a
// folder current, calling the host-specific converters. Utf8FromGbk always returns text, escaping
// bytes it cannot convert.
bool GbkFromRelativePath(const std::vector<fs::path::string_type>& names, std::string* gbk)
{
    std::string joined;
    for (const fs::path::string_type& name : names) {
        std::string bytes;
        if (!GbkFromHostName(name, &bytes))
            return false;
        // Backslashes go between names, so {"a","b"} gives "a\b"; an empty list yields "" and
        // true.
        if (!joined.empty())
            joined += '\\';
        joined += bytes;
    }
    *gbk = joined;
    return true;
}

std::string Utf8FromGbk(const std::string& gbk)
{
    std::string utf8;
    if (ConvertGbkToUtf8(gbk, &utf8))
        return utf8;
    // Whatever a failed conversion left is dropped; printable ASCII bytes are kept and others
    // become escapes, so 0xA1 becomes "\xA1".
    utf8.clear();
    for (unsigned char c : gbk) {
        if (c >= 0x20 && c < 0x7F) {
            utf8 += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            utf8 += escape;
        }
    }
    return utf8;
}

bool EnterFolder(const fs::path& folder, std::string* error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The current folder changes only after creation succeeds; an existing folder leaves ec clear.
    if (!ec)
        fs::current_path(folder, ec);
    if (ec) {
        *error = Printable(folder) + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace sfxpack
