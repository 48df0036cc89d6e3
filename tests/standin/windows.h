// Our stand-in for the part of the Windows API that the product calls, so the
// product sources build unchanged on Linux and the tests control the platform.
// Written from the documented names, values and behaviour alone.
#ifndef FIXSETUP_TESTS_STANDIN_WINDOWS_H_
#define FIXSETUP_TESTS_STANDIN_WINDOWS_H_

#include <cstddef>
#include <cstdint>

#define WINAPI

// Fixed widths keep DWORD at 32 bits and LONG signed, as the product's comparisons with the sizes
// and error codes below assume.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef unsigned int UINT;
typedef unsigned char BYTE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef DWORD REGSAM;
// Takes no arguments, so the product must cast it to the real signature before the call.
typedef intptr_t(WINAPI* FARPROC)();

// Separate incomplete types keep HKEY, HWND and HINSTANCE from converting into one another.
struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define FALSE 0
#define TRUE 1

// The predefined roots are fixed handle values. rootName and the key map compare them by value.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t{0x80000001}))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t{0x80000002}))

// The codes are LONG literals, matching what the registry functions return.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_DISK_FULL 112L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L

#define KEY_READ 0x20019
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

// These are single bits, tested with & in the copy, move and delete checks.
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_ARCHIVE 0x20
// NORMAL has a bit of its own, which SetFileAttributesA turns into 0.
#define FILE_ATTRIBUTE_NORMAL 0x80

#define MOVEFILE_REPLACE_EXISTING 0x1
#define MOVEFILE_WRITE_THROUGH 0x8

// MB_OK is zero, so an icon flag alone also gives the single OK button.
#define MB_OK 0x0
#define MB_ICONERROR 0x10
#define MB_ICONINFORMATION 0x40

// The flag that hardenDllSearch passes and the tests compare against.
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x800

LONG WINAPI RegOpenKeyExA(HKEY root, LPCSTR subkey, DWORD options,
                          REGSAM access, PHKEY result);
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD size);
LONG WINAPI RegCloseKey(HKEY key);

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes);
BOOL WINAPI DeleteFileA(LPCSTR path);
BOOL WINAPI CopyFileA(LPCSTR source, LPCSTR target, BOOL failIfExists);
BOOL WINAPI MoveFileExA(LPCSTR source, LPCSTR target, DWORD flags);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

HMODULE WINAPI GetModuleHandleA(LPCSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

#endif  // FIXSETUP_TESTS_STANDIN_WINDOWS_H_
