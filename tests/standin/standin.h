// What the tests see and steer of the stand-in platform: an in-memory
// registry and disk, faults on demand, and a record of every call.
#ifndef FIXSETUP_TESTS_STANDIN_STANDIN_H_
#define FIXSETUP_TESTS_STANDIN_STANDIN_H_

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

enum Fn {
  kRegOpenKeyExA,
  kRegQueryValueExA,
  kRegCloseKey,
  kSetFileAttributesA,
  kDeleteFileA,
  kCopyFileA,
  kMoveFileExA,
  kMessageBoxA,
  kSetDefaultDllDirectories,
  kFnCount
};

const char* fnName(Fn fn);

// One platform call as the product made it. |first| and |second| hold the
// string arguments (a root is "HKLM" or "HKCU"), |flags| the access, style or
// flags, |size| the buffer size handed to a registry read or the options
// handed to an open.
struct Call {
  Fn fn;
  std::string first;
  std::string second;
  uint64_t flags;
  uint64_t size;
};

struct Shown {
  bool ownerless;
  std::string text;
  std::string caption;
  UINT style;
};

// Forgets every key, file, fault and record.
void reset();

// Registry. Keys are created by the first value put under them.
void addKey(HKEY root, const std::string& subkey);
void putValue(HKEY root, const std::string& subkey, const std::string& name,
              DWORD type, const std::string& bytes);
// The key exists but opening it fails with ERROR_ACCESS_DENIED.
void denyOpen(HKEY root, const std::string& subkey);
int openKeyCount();

// Disk. Paths are kept with '\' separators, runs of separators collapsed
// (trail bytes of code page 932 characters are not separators).
void addFolder(const std::string& path);
void putFile(const std::string& path, const std::string& bytes,
             DWORD attributes = 0);
bool exists(const std::string& path);
std::string contents(const std::string& path);
DWORD attributes(const std::string& path);
// Names of the files directly in |folder|, sorted.
std::vector<std::string> listFolder(const std::string& folder);
// Another process holds |path| open without sharing.
void holdOpen(const std::string& path);
// Copies stop after |bytes| bytes with ERROR_DISK_FULL, leaving the partial
// target behind, as a full disk does.
void limitCopies(size_t bytes);

// Faults: the |nth| call (from 1) of |fn| fails with |error|.
void failCall(Fn fn, int nth, DWORD error);
// kernel32 without SetDefaultDllDirectories, as on old systems.
void withoutDllDirectories();

const std::vector<Call>& calls();
std::vector<Call> callsOf(Fn fn);
int callCount(Fn fn);
const std::vector<Shown>& notices();

}  // namespace standin

#endif  // FIXSETUP_TESTS_STANDIN_STANDIN_H_
