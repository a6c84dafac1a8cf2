/*
 * Keeps the selected code page in one global and measures characters in it; escapes are recognised
 * only under code page 936, and the walks over text all step by AfxCharLength, so they agree on
 * where each character starts.
 */
#include "Mbcs.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
int g_codePage = 936;

bool IsEscapeLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

void AfxSetMultibyteCodePage(int codePage) { g_codePage = codePage; }
int AfxGetMultibyteCodePage() { return g_codePage; }

bool AfxIsLeadByte(unsigned char c)
{
    if (g_codePage == 936)
        return c >= 0x81 && c <= 0xFE;
#ifdef _WIN32
    return IsDBCSLeadByteEx(static_cast<UINT>(g_codePage), c) != 0;
#else
    // Off Windows, only 936 has lead bytes, so every other code page is read one byte per
    // character.
    return false;
#endif
}

void AfxEscapeCodePoint(uint32_t codePoint, char out[AFX_ESCAPE_LENGTH])
{
    // Positional, as GB18030 numbers its four-byte codes: 12600 = 10 * 126 * 10.
    out[0] = static_cast<char>(0x81 + codePoint / 12600);
    out[1] = static_cast<char>('0' + codePoint / 1260 % 10);
    out[2] = static_cast<char>(0x81 + codePoint / 10 % 126);
    out[3] = static_cast<char>('0' + codePoint % 10);
}

long AfxReadEscape(const char* s)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    // Each test stops at a NUL, so a string ending part way is never read past.
    if (!IsEscapeLead(b[0]) || !IsDigit(b[1]) || !IsEscapeLead(b[2]) || !IsDigit(b[3]))
        return -1;
    // For code point 0x10000 (65536) the escape is 86 '2' 82 '6': 5*12600 + 2*1260 + 1*10 + 6.
    const long codePoint = (b[0] - 0x81) * 12600L + (b[1] - '0') * 1260L + (b[2] - 0x81) * 10L + (b[3] - '0');
    return codePoint >= 0x80 && codePoint <= 0x10FFFF ? codePoint : -1;
}

int AfxCharLength(const char* s)
{
    if (!AfxIsLeadByte(static_cast<unsigned char>(s[0])) || s[1] == '\0')
        return 1;
    // Any other lead-byte pair counts as two bytes, even one the escape test rejected.
    if (g_codePage == 936 && AfxReadEscape(s) >= 0)
        return AFX_ESCAPE_LENGTH;
    return 2;
}

bool AfxEndsOnCharacter(const char* text)
{
    const char* last = nullptr;
    for (const char* s = text; *s != '\0'; s += AfxCharLength(s))
        last = s;
    // True for empty text, or when the last character is complete: two or more bytes, or a single
    // byte that is no lead byte.
    return !last || AfxCharLength(last) > 1 || !AfxIsLeadByte(static_cast<unsigned char>(*last));
}

int AfxUtf16Length(const char* text)
{
    int units = 0;
    for (const char* s = text; *s != '\0'; s += AfxCharLength(s)) {
        const long escaped = AfxCharLength(s) == AFX_ESCAPE_LENGTH ? AfxReadEscape(s) : -1;
        // Only escapes above the Basic Multilingual Plane count twice.
        units += escaped >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string AfxEscapeControls(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}
