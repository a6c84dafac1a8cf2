/*
 * Builds, writes and reads the installation record. Files go into a vector of KeptFile whose paths
 * point into a text store or into text the caller keeps, and are found again through a hash index
 * on the Windows key of each path; folders go into a vector with a map on the same key. Serialize
 * writes the tag, one F line per file, one D line per folder, and an END line hashing everything
 * before it. Parse reads that text back through a sliding window into a fresh record, which
 * replaces this one only once the END hash matches.
 */
#include "SfxInstallRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "archive/SfxNameCheck.h"
#include "framework/File.h"

namespace {

// The tag line that opens every record; its length without the array's terminating NUL is where
// parsing begins.
const char kTag[] = "SFXINSTALLED1\n";
const char kHex[] = "0123456789abcdef";

// Lowercase hex, high nibble first: a byte 0xA5 becomes "a5", so a digest becomes 64 characters.
std::string Hex(const CSha256::Digest& digest)
{
    std::string text;
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

// The inverse of Hex: exactly 64 lowercase characters, with an uppercase 'A' failing. Each pair
// folds as value*16+nibble, so "a5" gives 10*16+5 = 165. On failure *digest may already hold the
// bytes decoded before the bad character.
bool FromHex(const std::string& text, CSha256::Digest* digest)
{
    if (text.size() != 64)
        return false;
    for (size_t i = 0; i < 32; ++i) {
        int value = 0;
        for (size_t k = 0; k < 2; ++k) {
            const char c = text[2 * i + k];
            const int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (nibble < 0)
                return false;
            value = value * 16 + nibble;
        }
        (*digest)[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Reads fields separated by tabs from `at`; the last one is a path whose
// length the field before it gives. Returns false on anything malformed.
class CLineReader {
public:
    // m_bytes is a reference, so the string must outlive the reader; Parse makes a new reader for
    // each line after refilling its window.
    CLineReader(const std::string& bytes, size_t at) : m_bytes(bytes), m_at(at) {}
    bool Field(std::string* field)
    {
        // A field ends at the next tab; a newline before that tab means the line ended early, so
        // the read fails instead of running into the next line.
        const size_t tab = m_bytes.find('\t', m_at);
        if (tab == std::string::npos || m_bytes.find('\n', m_at) < tab)
            return false;
        *field = m_bytes.substr(m_at, tab - m_at);
        m_at = tab + 1;
        return true;
    }
    bool Number(uint64_t* value)
    {
        std::string text;
        // At most 19 digits keeps the value below 10^19 and so within uint64_t. Leading zeros
        // pass, while a sign or a space fails.
        if (!Field(&text) || text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = std::strtoull(text.c_str(), nullptr, 10);
        return true;
    }
    bool PathToLineEnd(CString* path)
    {
        uint64_t length = 0;
        // The path is taken by its length, not split at tabs, so it may hold tabs itself. The byte
        // right after it must be a newline inside the buffer: for length 3 at position 10, byte
        // 13. The limit matches KeptFile's 16-bit length.
        if (!Number(&length) || length > 0xFFFF || m_at + length >= m_bytes.size() || m_bytes[m_at + length] != '\n')
            return false;
        *path = CString(m_bytes.data() + m_at, static_cast<int>(length));
        m_at += length + 1;
        return true;
    }
    size_t At() const { return m_at; }

private:
    const std::string& m_bytes;
    size_t m_at;
};

}  // namespace

// copy is true here, so the path goes into m_paths and the caller's SfxRecordedFile need not live
// on.
void CSfxInstallRecord::AddFile(const SfxRecordedFile& file)
{
    Add(file.path.GetString(), static_cast<size_t>(file.path.GetLength()), true, file.size, file.digest, file.userData);
}

void CSfxInstallRecord::AddFileKeptElsewhere(const char* path, size_t length, uint64_t size,
                                             const CSha256::Digest& digest, bool userData)
{
    Add(path, length, false, size, digest, userData);
}

// A hash hit is confirmed by comparing Windows keys, since equal hashes may differ. A match
// updates size, digest and flag in place and keeps its first position; a miss appends. Paths over
// 0xFFFF bytes are cut to fit the 16-bit length.
void CSfxInstallRecord::Add(const char* path, size_t length, bool copy, uint64_t size, const CSha256::Digest& digest,
                            bool userData)
{
    length = std::min<size_t>(length, 0xFFFF);
    const std::string spelled(path, length);
    const std::string key = SfxWindowsPathKey(spelled);
    const uint64_t hash = SfxKeyHash(key);
    const int64_t found = m_fileIndex.Find(hash, [&](uint32_t i) { return SfxWindowsPathKey(m_files[i].Path()) == key; });
    // Called only when text must be stored, so a reinstallation with the same spelling stores
    // nothing new; with copy false the entry points at the caller's text.
    const auto keep = [&]() { return copy ? m_paths.Keep(path, length) : path; };
    if (found >= 0) {
        KeptFile& kept = m_files[static_cast<size_t>(found)];
        // The same spelling keeps its text: a reinstallation that names
        // every file again adds nothing to the store.
        if (spelled != kept.Path()) {
            kept.path = keep();
            kept.length = static_cast<uint16_t>(length);
        }
        kept.size = size;
        kept.digest = digest;
        kept.userData = userData;
        return;
    }
    // The index value is the position the push_back below gives the entry, so the two must stay in
    // step.
    m_fileIndex.Add(hash, static_cast<uint32_t>(m_files.size()));
    m_files.push_back({size, digest, keep(), static_cast<uint16_t>(length), userData});
}

// A second spelling of a folder already added (same Windows key) is dropped, and the first
// spelling stays.
void CSfxInstallRecord::AddFolder(const CString& path)
{
    const std::string key = SfxWindowsPathKey(path.str());
    if (m_folderIndex.count(key))
        return;
    m_folderIndex[key] = m_folders.size();
    m_folders.push_back(path);
}

std::vector<SfxRecordedFile> CSfxInstallRecord::Files() const
{
    std::vector<SfxRecordedFile> files;
    files.reserve(m_files.size());
    for (const KeptFile& file : m_files)
        files.push_back(Out(file));
    return files;
}

std::vector<CString> CSfxInstallRecord::Folders() const { return m_folders; }

std::string CSfxInstallRecord::Serialize() const
{
    std::string text;
    Serialize([&](const std::string& piece) { text += piece; });
    return text;
}

void CSfxInstallRecord::Serialize(const std::function<void(const std::string&)>& write) const
{
    // The END line holds the SHA-256 of everything before it.
    CSha256 hash;
    std::string piece = kTag;
    // flush(false) writes only once piece reaches 64 KiB, while flush(true) writes whatever is
    // left. Each piece is hashed before it is written, so the digest covers exactly the bytes
    // before the END line, tag included.
    const auto flush = [&](bool always) {
        if (!always && piece.size() < (64u << 10))
            return;
        hash.Update(piece.data(), piece.size());
        write(piece);
        piece.clear();
    };
    for (const KeptFile& file : m_files) {
        piece += "F\t" + std::to_string(file.size) + "\t" + Hex(file.digest) + "\t" + (file.userData ? "u" : "-") + "\t" +
                 std::to_string(file.length) + "\t";
        // Appended by length because the kept path is not NUL-terminated.
        piece.append(file.path, file.length);
        piece += "\n";
        flush(false);
    }
    for (const CString& folder : m_folders) {
        // A D line has only the length and the path; the folder itself, an empty path, gives
        // "D\t0\t\n".
        piece += "D\t" + std::to_string(folder.GetLength()) + "\t" + folder.str() + "\n";
        flush(false);
    }
    flush(true);
    // The END line itself is outside the hash.
    write("END\t" + Hex(hash.Finish()) + "\n");
}

bool CSfxInstallRecord::Parse(const std::string& bytes)
{
    size_t at = 0;
    // Each call copies up to size bytes from where the last call stopped and returns 0 once all
    // bytes are out, which ends the window's filling.
    return Parse([&](char* buffer, size_t size) {
        const size_t n = std::min(size, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    });
}

bool CSfxInstallRecord::Parse(const std::function<size_t(char*, size_t)>& read)
{
    *this = CSfxInstallRecord();
    // The record is read through a window that always holds the longest
    // line whole (its fields and a path of at most 0xFFFF bytes) unless
    // the record ends first: a record of many files is never held whole
    // beside what is parsed from it.
    constexpr size_t kLongestLine = 0xFFFF + 200;
    std::string window;
    bool ended = false;
    // Reads until at least twice the longest line lies beyond at, or the reader returns 0, so any
    // line that starts before the window is trimmed is whole in it.
    const auto fill = [&](size_t at) {
        char buffer[1 << 16];
        while (!ended && window.size() - at < 2 * kLongestLine) {
            const size_t n = read(buffer, sizeof buffer);
            if (n == 0)
                ended = true;
            window.append(buffer, n);
        }
    };
    CSha256 hash;  // of everything before the END line
    const size_t tagLength = sizeof(kTag) - 1;
    fill(0);
    // A window shorter than the tag also fails the compare, so empty or short input is rejected
    // here.
    if (window.compare(0, tagLength, kTag) != 0)
        return false;
    // Lines go into a separate record, so *this stays empty on every failure.
    CSfxInstallRecord parsed;
    for (size_t at = tagLength;;) {
        // Once 64 KiB of lines are consumed they are hashed and dropped, keeping the window
        // bounded while the hash still covers every byte in order.
        if (at >= (64u << 10)) {
            hash.Update(window.data(), at);
            window.erase(0, at);
            at = 0;
        }
        fill(at);
        if (at >= window.size())
            return false;  // no END line: cut short
        CLineReader line(window, at);
        std::string kind;
        if (!line.Field(&kind))
            return false;
        if (kind == "END") {
            // With ended required, hex holds all the remaining input, which must be exactly 64 hex
            // digits and a newline; any text after the END line fails.
            std::string hex = window.substr(line.At());
            hash.Update(window.data(), at);
            CSha256::Digest digest;
            if (!ended || hex.size() != 65 || hex.back() != '\n' || !FromHex(hex.substr(0, 64), &digest) ||
                digest != hash.Finish())
                return false;
            *this = std::move(parsed);
            return true;
        }
        if (kind == "F") {
            SfxRecordedFile file;
            std::string hex, user;
            if (!line.Number(&file.size) || !line.Field(&hex) || !FromHex(hex, &file.digest) || !line.Field(&user) ||
                (user != "u" && user != "-") || !line.PathToLineEnd(&file.path))
                return false;
            // AddFile replaces an earlier line with the same Windows key, so a duplicate keeps the
            // later values at the first position.
            file.userData = user == "u";
            parsed.AddFile(file);
        } else if (kind == "D") {
            CString folder;
            if (!line.PathToLineEnd(&folder))
                return false;
            parsed.AddFolder(folder);
        } else {
            return false;
        }
        at = line.At();
    }
}

bool CSfxInstallRecord::Read(const CString& folder, CString* pError)
{
    *this = CSfxInstallRecord();
    CFile file;
    CFileException openError;
    if (!file.Open(PathIn(folder), CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        *pError = openError.GetErrorText();
        return false;
    }
    bool parsed = false;
    try {
        parsed = Parse([&file](char* buffer, size_t size) { return static_cast<size_t>(file.Read(buffer, static_cast<UINT>(size))); });
    } catch (const CFileException& e) {
        *pError = e.GetErrorText();
        return false;
    }
    if (!parsed) {
        *pError = PathIn(folder) + ": the record of the installation is damaged";
        return false;
    }
    return true;
}
