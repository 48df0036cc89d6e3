#ifndef FIXSETUP_INSTALL_REPLACE_H_
#define FIXSETUP_INSTALL_REPLACE_H_

#include "install/path_buffer.h"

// The new pack file, relative to the working directory the kit is run from.
extern const char kSourcePath[];
// The pack file in the install folder that the fix replaces.
extern const char kPackFileName[];
// Where the new pack is copied before it takes the old one's place; as long
// as kPackFileName, so it fits wherever the target fits.
extern const char kStagedFileName[];

// Puts the new pack file in place of the one in |folder|. Returns true once
// the new file is in place; on false the old file is left as it was.
bool replacePackFile(const PathBuffer& folder);

#endif  // FIXSETUP_INSTALL_REPLACE_H_
