// Whether two paths name one folder, and the spelling of a folder ready for
// a name to be appended.
#include <cstring>

#include "FileSystem.h"
#include "Mbcs.h"

namespace {

// "C:": a drive named alone, which Windows reads as that drive's current
// folder.
bool IsDriveAlone(const char* text)
{
    const unsigned char letter = static_cast<unsigned char>(text[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && text[1] == ':' && text[2] == '\0';
}

}  // namespace

CString FsWithTrailingBackslash(CString folder)
{
    const char* text = folder;
    // A backslash would make the drive's current folder, a relative folder,
    // into the drive's root.
    if (IsDriveAlone(text))
        return folder;
    // The last character, not the last byte: a folder ending in a
    // double-byte character such as "誠" (D5 5C) still needs its separator.
    int last = -1;
    for (int i = 0; text[i] != '\0'; i += AfxCharLength(text + i))
        last = i;
    const bool endsInSeparator = last >= 0 && text[last] == '\\' && AfxCharLength(text + last) == 1;
    if (!endsInSeparator)
        folder += '\\';
    return folder;
}

namespace {

// The spelling rule, for folders that are not there to be asked: a final
// backslash and the letter case of A to Z make no difference. Letter case
// of single-byte letters only: the second byte of a double-byte character
// may be a letter's byte ("\xB5\x41" and "\xB5\x61" are two characters),
// and an escape holds none.
bool IsSameFolderName(const char* a, const char* b)
{
    const CString x = FsWithTrailingBackslash(a), y = FsWithTrailingBackslash(b);
    const char* p = x;
    const char* q = y;
    for (;;) {
        const int n = AfxCharLength(p);
        if (n != AfxCharLength(q))
            return false;
        if (n == 1) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(*p) != lower(*q))
                return false;
            if (*p == '\0')
                return true;
        } else if (std::memcmp(p, q, n) != 0) {
            return false;
        }
        p += n;
        q += n;
    }
}

}  // namespace

bool FsIsSameFolder(const char* a, const char* b)
{
    // No comparison of names can know every spelling the file system takes
    // for one folder (the letter case it folds beyond A to Z, short names,
    // links, a share that is a local folder): where both are there, the
    // file system itself says whether they are one.
    FsFileId x, y;
    const FsLookup foundA = FsGetFileId(a, &x);
    const FsLookup foundB = FsGetFileId(b, &y);
    if (foundA == FS_LOOKUP_FOUND && foundB == FS_LOOKUP_FOUND)
        return x.volume == y.volume && x.index == y.index;
    // A folder that is there is never one that is not.
    if ((foundA == FS_LOOKUP_FOUND && foundB == FS_LOOKUP_MISSING) ||
        (foundA == FS_LOOKUP_MISSING && foundB == FS_LOOKUP_FOUND))
        return false;
    return IsSameFolderName(a, b);
}
