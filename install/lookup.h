#ifndef FIXSETUP_INSTALL_LOOKUP_H_
#define FIXSETUP_INSTALL_LOOKUP_H_

#include "install/path_buffer.h"

enum LookupStatus {
  Found,       // the folder was read
  Unreadable,  // the subkey opened but one of its two values cannot be read
  Absent,      // the subkey opened under neither root
};

// "SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\ヨモカ.exe" in code page
// 932, where the application's installation registers its folder.
extern const char kAppPathsSubkey[];
// The value holding the install folder; the default value holds the program.
extern const char kPathValueName[];

// Reads the install folder into |folder|; its content counts only on Found.
LookupStatus findInstallLocation(PathBuffer& folder);

#endif  // FIXSETUP_INSTALL_LOOKUP_H_
