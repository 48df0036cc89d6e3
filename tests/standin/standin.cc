/*
 * Keeps an in-memory registry, disk, call log and notice log in one process-wide State, and
 * implements the Windows calls the product makes against it. Each platform function except
 * GetModuleHandleA and GetProcAddress first records its arguments, then counts itself through
 * faulted so that a planted fault can fail exactly that call, and only then acts on the maps. File
 * paths pass through normalize before any lookup, so callers may mix '/' and '\' or double them.
 * The setup helpers in namespace standin fill the same State that the platform functions read, and
 * reset swaps in a fresh one between cases.
 */
#include "standin.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace standin {
namespace {

// The bytes are handed back exactly as stored, with no NUL added, so tests control whether the
// data end in one.
struct Value {
  DWORD type;
  std::string bytes;
};

// A denied key still exists, so opening it fails with ERROR_ACCESS_DENIED rather than
// ERROR_FILE_NOT_FOUND. The name "" holds the default value.
struct Key {
  bool denied = false;
  std::map<std::string, Value> values;
};

// held blocks deleting the file, copying over it and moving it either way. attributes of 0 stand
// for a normal file.
struct File {
  std::string bytes;
  DWORD attributes = 0;
  bool held = false;
};

// nth is matched against the 1-based count that faulted keeps for each Fn.
struct Fault {
  int nth;
  DWORD error;
};

// Keys are found by root handle value and exact subkey bytes. Each open gets the next handle and
// handles are never reused, so a closed handle cannot reach a key again. copyLimit of SIZE_MAX
// means copies never stop short.
struct State {
  std::map<std::pair<uintptr_t, std::string>, Key> keys;
  std::map<uintptr_t, const Key*> open;
  uintptr_t nextHandle = 0x1000;
  std::set<std::string> folders;
  std::map<std::string, File> files;
  size_t copyLimit = SIZE_MAX;
  std::vector<Fault> faults[kFnCount];
  int counts[kFnCount] = {};
  bool dllDirectories = true;
  std::vector<Call> calls;
  std::vector<Shown> notices;
};

// Built on first use, so setup helpers and platform calls share one instance whichever runs first.
State& state() {
  static State s;
  return s;
}

const char* rootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  return "?";
}

// The two lead-byte ranges of code page 932. The byte after one is a trail byte and may be 0x5C.
bool isLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Code page 932 aware: the byte after a lead byte is never a separator.
std::string normalize(const std::string& path) {
  // For example, "D:/App//x\" becomes "D:\App\x": each run of separators becomes one '\' and the
  // trailing one is dropped. A lone "\" is kept because out.size() is 1. A lead byte in the last
  // position is copied as an ordinary byte.
  std::string out;
  bool separator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (isLeadByte(c) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
      separator = false;
    } else if (c == '\\' || c == '/') {
      if (!separator) out += '\\';
      separator = true;
    } else {
      out += path[i];
      separator = false;
    }
  }
  // A trailing separator names the same folder.
  if (separator && out.size() > 1) out.pop_back();
  return out;
}

// Cuts at the last '\' that is not a trail byte: "D:\App\scr.pak" gives "D:\App", and "D:" gives
// "", which folderExists treats as the working directory.
std::string parentOf(const std::string& normalized) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < normalized.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(normalized[i]);
    if (isLeadByte(c)) {
      ++i;
    } else if (c == '\\') {
      cut = i;
    }
  }
  return cut == std::string::npos ? std::string() : normalized.substr(0, cut);
}

// Counts the call and tells whether a planted fault hits it.
bool faulted(Fn fn, DWORD* error) {
  State& s = state();
  // The count rises before the faults are checked, so callCount includes calls that were made to
  // fail.
  int n = ++s.counts[fn];
  for (const Fault& f : s.faults[fn]) {
    if (f.nth == n) {
      *error = f.error;
      return true;
    }
  }
  return false;
}

void record(Fn fn, std::string first, std::string second, uint64_t flags,
            uint64_t size = 0) {
  state().calls.push_back(
      Call{fn, std::move(first), std::move(second), flags, size});
}

File* findFile(const std::string& path) {
  auto it = state().files.find(normalize(path));
  return it == state().files.end() ? nullptr : &it->second;
}

// An empty parent is a bare relative name, which is always placed.
bool folderExists(const std::string& normalized) {
  return normalized.empty() || state().folders.count(normalized) != 0;
}

// Reached only through GetProcAddress. It records the flags so tests can check them, and it fails
// only through a planted fault.
BOOL WINAPI setDefaultDllDirectories(DWORD flags) {
  DWORD error;
  record(kSetDefaultDllDirectories, "", "", flags);
  return faulted(kSetDefaultDllDirectories, &error) ? FALSE : TRUE;
}

}  // namespace

const char* fnName(Fn fn) {
  // The order must follow the Fn enum, since names is indexed by it.
  static const char* const names[kFnCount] = {
      "RegOpenKeyExA",      "RegQueryValueExA", "RegCloseKey",
      "SetFileAttributesA", "DeleteFileA",      "CopyFileA",
      "MoveFileExA",        "MessageBoxA",      "SetDefaultDllDirectories"};
  return names[fn];
}

// Assigning a fresh State also sets every count back to zero and restarts nextHandle.
void reset() { state() = State(); }

void addKey(HKEY root, const std::string& subkey) {
  // operator[] creates the key with no values, or leaves an existing one as it is.
  state().keys[{reinterpret_cast<uintptr_t>(root), subkey}];
}

void putValue(HKEY root, const std::string& subkey, const std::string& name,
              DWORD type, const std::string& bytes) {
  state().keys[{reinterpret_cast<uintptr_t>(root), subkey}].values[name] =
      Value{type, bytes};
}

void denyOpen(HKEY root, const std::string& subkey) {
  state().keys[{reinterpret_cast<uintptr_t>(root), subkey}].denied = true;
}

int openKeyCount() { return static_cast<int>(state().open.size()); }

// Adds the path and each of its ancestors: "D:\App\sub" adds "D:\App\sub", "D:\App" and "D:".
void addFolder(const std::string& path) {
  std::string p = normalize(path);
  while (!p.empty()) {
    state().folders.insert(p);
    p = parentOf(p);
  }
}

// Creates the parent folders, so CopyFileA and MoveFileExA accept the file's folder. Overwriting
// an existing entry keeps its held flag.
void putFile(const std::string& path, const std::string& bytes,
             DWORD attributes) {
  std::string p = normalize(path);
  addFolder(parentOf(p));
  File& f = state().files[p];
  f.bytes = bytes;
  f.attributes = attributes;
}

bool exists(const std::string& path) { return findFile(path) != nullptr; }

std::string contents(const std::string& path) {
  File* f = findFile(path);
  return f ? f->bytes : std::string();
}

DWORD attributes(const std::string& path) {
  File* f = findFile(path);
  return f ? f->attributes : 0;
}

// The names come out sorted because the map iterates in key order. The "folder\" prefix is
// stripped, or nothing when folder is empty.
std::vector<std::string> listFolder(const std::string& folder) {
  std::string p = normalize(folder);
  std::vector<std::string> names;
  for (const auto& entry : state().files) {
    if (parentOf(entry.first) == p) {
      names.push_back(entry.first.substr(p.empty() ? 0 : p.size() + 1));
    }
  }
  return names;
}

// Does nothing for a path with no file.
void holdOpen(const std::string& path) {
  File* f = findFile(path);
  if (f) f->held = true;
}

void limitCopies(size_t bytes) { state().copyLimit = bytes; }

void failCall(Fn fn, int nth, DWORD error) {
  state().faults[fn].push_back(Fault{nth, error});
}

void withoutDllDirectories() { state().dllDirectories = false; }

const std::vector<Call>& calls() { return state().calls; }

std::vector<Call> callsOf(Fn fn) {
  std::vector<Call> out;
  for (const Call& c : state().calls) {
    if (c.fn == fn) out.push_back(c);
  }
  return out;
}

int callCount(Fn fn) { return state().counts[fn]; }

const std::vector<Shown>& notices() { return state().notices; }

}  // namespace standin

using standin::Fn;
using standin::state;

// The options go into the size slot of the record. The subkey is matched byte for byte against
// what addKey, putValue or denyOpen stored.
LONG WINAPI RegOpenKeyExA(HKEY root, LPCSTR subkey, DWORD options,
                          REGSAM access, PHKEY result) {
  standin::record(standin::kRegOpenKeyExA, standin::rootName(root), subkey,
                  access, options);
  DWORD error;
  if (standin::faulted(standin::kRegOpenKeyExA, &error)) return error;
  auto it = state().keys.find({reinterpret_cast<uintptr_t>(root), subkey});
  if (it == state().keys.end()) return ERROR_FILE_NOT_FOUND;
  if (it->second.denied) return ERROR_ACCESS_DENIED;
  uintptr_t handle = state().nextHandle++;
  state().open[handle] = &it->second;
  *result = reinterpret_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

// The size is recorded before the call changes it, so a test sees the buffer size the product
// offered.
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD size) {
  standin::record(standin::kRegQueryValueExA, name ? name : "",
                  reserved ? "reserved" : "", 0, size ? *size : 0);
  DWORD error;
  if (standin::faulted(standin::kRegQueryValueExA, &error)) return error;
  auto handle = state().open.find(reinterpret_cast<uintptr_t>(key));
  if (handle == state().open.end()) return ERROR_INVALID_HANDLE;
  auto it = handle->second->values.find(name ? name : "");
  if (it == handle->second->values.end()) return ERROR_FILE_NOT_FOUND;
  const standin::Value& v = it->second;
  if (type) *type = v.type;
  // ERROR_MORE_DATA comes only when a buffer is given. A size-only query gets the needed size with
  // ERROR_SUCCESS.
  if (data && size && v.bytes.size() > *size) {
    *size = static_cast<DWORD>(v.bytes.size());
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, v.bytes.data(), v.bytes.size());
  if (size) *size = static_cast<DWORD>(v.bytes.size());
  return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
  standin::record(standin::kRegCloseKey, "", "", 0);
  DWORD error;
  if (standin::faulted(standin::kRegCloseKey, &error)) return error;
  // erase returns the number of entries removed, so a handle that is unknown or already closed
  // gives ERROR_INVALID_HANDLE.
  return state().open.erase(reinterpret_cast<uintptr_t>(key))
             ? ERROR_SUCCESS
             : ERROR_INVALID_HANDLE;
}

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) {
  standin::record(standin::kSetFileAttributesA, path, "", attributes);
  DWORD error;
  if (standin::faulted(standin::kSetFileAttributesA, &error)) return FALSE;
  standin::File* f = standin::findFile(path);
  if (!f) return FALSE;
  // FILE_ATTRIBUTE_NORMAL is kept as 0, so attributes() reports 0 for a file cleared this way.
  f->attributes = attributes == FILE_ATTRIBUTE_NORMAL ? 0 : attributes;
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
  standin::record(standin::kDeleteFileA, path, "", 0);
  DWORD error;
  if (standin::faulted(standin::kDeleteFileA, &error)) return FALSE;
  standin::File* f = standin::findFile(path);
  // A read-only file or one held by another process is kept.
  if (!f || f->held || (f->attributes & FILE_ATTRIBUTE_READONLY)) return FALSE;
  state().files.erase(standin::normalize(path));
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR source, LPCSTR target, BOOL failIfExists) {
  standin::record(standin::kCopyFileA, source, target,
                  static_cast<uint64_t>(failIfExists));
  DWORD error;
  if (standin::faulted(standin::kCopyFileA, &error)) return FALSE;
  standin::File* from = standin::findFile(source);
  if (!from) return FALSE;
  std::string to = standin::normalize(target);
  // The target's folder must exist, as it must for CopyFileA.
  if (!standin::folderExists(standin::parentOf(to))) return FALSE;
  standin::File* old = standin::findFile(target);
  if (old) {
    // Overwriting needs write access, and a hidden file may only be
    // overwritten by one that is hidden too.
    if (failIfExists || old->held ||
        (old->attributes & FILE_ATTRIBUTE_READONLY) ||
        ((old->attributes & FILE_ATTRIBUTE_HIDDEN) &&
         !(from->attributes & FILE_ATTRIBUTE_HIDDEN))) {
      return FALSE;
    }
  }
  std::string bytes = from->bytes;
  DWORD attrs = from->attributes;
  // Created before the limit is checked, so a short copy leaves a partial target behind. held is
  // cleared because the target is a new file.
  standin::File& made = state().files[to];
  made.held = false;
  // For example, with limitCopies(2) a three-byte source leaves two bytes at the target and
  // returns FALSE.
  if (bytes.size() > state().copyLimit) {
    // The target is created and written up to the point of failure.
    made.bytes = bytes.substr(0, state().copyLimit);
    made.attributes = 0;
    return FALSE;
  }
  made.bytes = bytes;
  made.attributes = attrs;
  return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR source, LPCSTR target, DWORD flags) {
  standin::record(standin::kMoveFileExA, source, target, flags);
  DWORD error;
  if (standin::faulted(standin::kMoveFileExA, &error)) return FALSE;
  standin::File* from = standin::findFile(source);
  if (!from || from->held) return FALSE;
  std::string to = standin::normalize(target);
  if (!standin::folderExists(standin::parentOf(to))) return FALSE;
  standin::File* old = standin::findFile(target);
  if (old) {
    // Unlike CopyFileA, a hidden target does not block the move.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || old->held ||
        (old->attributes & FILE_ATTRIBUTE_READONLY)) {
      return FALSE;
    }
  }
  // Copied before the erase because from points into the map entry that erase destroys. This also
  // keeps a move onto the same normalized path from losing the file.
  standin::File moved = *from;
  state().files.erase(standin::normalize(source));
  state().files[to] = moved;
  return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  standin::record(standin::kMessageBoxA, text, caption, style);
  // The notice is logged even when a fault then fails the call, so tests still see what the
  // product tried to show.
  state().notices.push_back(standin::Shown{owner == nullptr, text ? text : "",
                                           caption ? caption : "", style});
  DWORD error;
  if (standin::faulted(standin::kMessageBoxA, &error)) return 0;
  return 1;  // IDOK
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  // The address of a static gives a stable, non-null handle that GetProcAddress can compare
  // against.
  static char kernel;
  if (name && strcasecmp(name, "kernel32.dll") == 0) {
    return reinterpret_cast<HMODULE>(&kernel);
  }
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  // Only kernel32.dll's SetDefaultDllDirectories is found, and only while withoutDllDirectories
  // has not been called.
  if (module == GetModuleHandleA("kernel32.dll") && state().dllDirectories &&
      std::strcmp(name, "SetDefaultDllDirectories") == 0) {
    return reinterpret_cast<FARPROC>(
        reinterpret_cast<void (*)(void)>(&standin::setDefaultDllDirectories));
  }
  return nullptr;
}
