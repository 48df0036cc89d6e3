#ifndef FIXSETUP_INSTALL_PATH_BUFFER_H_
#define FIXSETUP_INSTALL_PATH_BUFFER_H_

// Room for one code page 932 path: 263 bytes of text and its NUL.
const unsigned kPathCapacity = 264;

struct PathBuffer {
  char text[kPathCapacity];
};

// Writes "<folder>\<name>" into |out|. Returns false, leaving |out| an empty
// string, when the result would not fit: a cut-off path names another file.
bool composePath(const PathBuffer& folder, const char* name, PathBuffer& out);

#endif  // FIXSETUP_INSTALL_PATH_BUFFER_H_
