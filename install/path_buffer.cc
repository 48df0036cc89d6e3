#include "install/path_buffer.h"

namespace {

// Appends |s| at |n|, keeping one byte for the NUL. Copied byte for byte: a
// 0x5C trail byte of a double-byte character must stay as it is.
bool append(PathBuffer& out, unsigned& n, const char* s) {
  for (unsigned i = 0; s[i] != '\0'; ++i) {
    if (n + 1 >= kPathCapacity) return false;
    out.text[n++] = s[i];
  }
  return true;
}

}  // namespace

bool composePath(const PathBuffer& folder, const char* name, PathBuffer& out) {
  unsigned n = 0;
  if (append(out, n, folder.text) && append(out, n, "\\") &&
      append(out, n, name)) {
    out.text[n] = '\0';
    return true;
  }
  out.text[0] = '\0';
  return false;
}
