/*
 * Snapshots one registry value on construction and puts it back on destruction; compiled only on
 * Windows. The constructor records whether the key and the value existed and copies the value's
 * type and bytes, up to 4096. Set, SetDword and SetRaw create the key when it is missing. The
 * destructor writes the saved bytes back, or deletes the value, along with the key when the key
 * was not there before.
 */
#ifdef _WIN32
#include "SavedRegistryValue.h"

SavedRegistryValue::SavedRegistryValue(HKEY root, const char* key, const char* name)
    : m_root(root), m_key(key), m_name(name)
{
    HKEY hKey = nullptr;
    // A missing key leaves both flags false, so the destructor removes the value and the key.
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    m_keyExisted = true;
    // m_size is in and out: the buffer's capacity going in, the bytes read coming back.
    m_size = sizeof m_data;
    m_existed = RegQueryValueExA(hKey, name, nullptr, &m_type, m_data, &m_size) == ERROR_SUCCESS;
    RegCloseKey(hKey);
}

SavedRegistryValue::~SavedRegistryValue()
{
    if (m_existed) {
        HKEY hKey = nullptr;
        // RegCreateKeyExA also remakes a key the test deleted, so the saved value can be restored.
        if (RegCreateKeyExA(m_root, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExA(hKey, m_name.c_str(), 0, m_type, m_data, m_size);
            RegCloseKey(hKey);
        }
        return;
    }
    Delete();
    // The key goes only when the guard made the test start without it.
    if (!m_keyExisted)
        RegDeleteKeyA(m_root, m_key.c_str());
}

bool SavedRegistryValue::Set(const std::string& text)
{
    // The size includes the terminating NUL: "abc" is stored as 4 bytes.
    return SetRaw(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool SavedRegistryValue::SetDword(DWORD value) { return SetRaw(REG_DWORD, &value, sizeof value); }

bool SavedRegistryValue::SetRaw(DWORD type, const void* data, DWORD size)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(m_root, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok =
        RegSetValueExA(hKey, m_name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return ok;
}

bool SavedRegistryValue::Delete()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(m_root, m_key.c_str(), 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return false;
    const bool ok = RegDeleteValueA(hKey, m_name.c_str()) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return ok;
}

void SavedRegistryValue::DeleteKey()
{
    Delete();
    // Runs after Delete so the value is gone before the key is deleted.
    RegDeleteKeyA(m_root, m_key.c_str());
}
#endif
