#include "run/fix_run.h"

#include <windows.h>

#include "install/lookup.h"
#include "install/replace.h"
#include "run/notices.h"

namespace {

// Limits DLL loading to System32, so a DLL planted beside the program in a
// download folder is never loaded. Looked up at run time: systems without
// the call still run the program.
void hardenDllSearch() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == NULL) return;
  FARPROC found = GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (found == NULL) return;
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  // Through void (*)(void), the one cast between function types that
  // -Wcast-function-type accepts.
  SetDefaultDllDirectoriesFn setDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesFn>(
          reinterpret_cast<void (*)(void)>(found));
  setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int runFix() {
  hardenDllSearch();
  showNotice(Opening);
  PathBuffer folder;
  switch (findInstallLocation(folder)) {
    case Found:
      showNotice(replacePackFile(folder) ? Done : Failed);
      break;
    case Unreadable:
    case Absent:
      showNotice(NotFound);
      break;
  }
  return 0;
}
