#include "install/replace.h"

#include <windows.h>

const char kSourcePath[] = "data/scr.pak";
const char kPackFileName[] = "scr.pak";
const char kStagedFileName[] = "scr.pa~";

namespace {

// Deletes |path| if it is there; read-only or hidden files would refuse.
void discard(const char* path) {
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path);
}

}  // namespace

bool replacePackFile(const PathBuffer& folder) {
  PathBuffer target;
  PathBuffer staged;
  if (!composePath(folder, kPackFileName, target) ||
      !composePath(folder, kStagedFileName, staged)) {
    return false;
  }
  // A staged file left by an interrupted run must not block this one.
  discard(staged.text);
  // The old file stays untouched until the new one is complete beside it.
  if (!CopyFileA(kSourcePath, staged.text, FALSE)) {
    discard(staged.text);
    return false;
  }
  // A read-only target cannot be replaced.
  SetFileAttributesA(target.text, FILE_ATTRIBUTE_NORMAL);
  if (!MoveFileExA(staged.text, target.text,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    discard(staged.text);
    return false;
  }
  return true;
}
