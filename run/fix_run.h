#ifndef FIXSETUP_RUN_FIX_RUN_H_
#define FIXSETUP_RUN_FIX_RUN_H_

// One whole run: the opening notice, the lookup, the replacement and the
// outcome notice. Returns the process exit code, 0 on every path.
int runFix();

#endif  // FIXSETUP_RUN_FIX_RUN_H_
