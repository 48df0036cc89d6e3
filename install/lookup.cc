#include "install/lookup.h"

#include <windows.h>

// ヨモカ.exe: the katakana are escaped so the bytes do not depend on how the
// source file is saved.
const char kAppPathsSubkey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
    "\x83\x88\x83\x82\x83\x4A.exe";
const char kPathValueName[] = "Path";

namespace {

// Reads one value as text, whatever type it is stored with. Data that fill the
// whole buffer without a NUL are too long; shorter data are ended here, since
// the registry does not promise a NUL after a string.
bool readText(HKEY key, const char* name, PathBuffer& out) {
  DWORD type = 0;
  DWORD size = kPathCapacity;
  if (RegQueryValueExA(key, name, NULL, &type,
                       reinterpret_cast<BYTE*>(out.text),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  if (size > kPathCapacity) return false;
  for (DWORD i = 0; i < size; ++i) {
    if (out.text[i] == '\0') return true;
  }
  if (size == kPathCapacity) return false;
  out.text[size] = '\0';
  return true;
}

}  // namespace

LookupStatus findInstallLocation(PathBuffer& folder) {
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppPathsSubkey, 0, KEY_READ, &key) !=
          ERROR_SUCCESS &&
      RegOpenKeyExA(HKEY_CURRENT_USER, kAppPathsSubkey, 0, KEY_READ, &key) !=
          ERROR_SUCCESS) {
    return Absent;
  }
  // The program's own path is not used, but a registration without it is
  // incomplete and is not trusted for the folder.
  PathBuffer program;
  const bool complete =
      readText(key, "", program) && readText(key, kPathValueName, folder);
  RegCloseKey(key);
  return complete ? Found : Unreadable;
}
