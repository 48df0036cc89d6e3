/*
 * Checks findInstallLocation against registry contents arranged in memory. The tests cover which
 * roots it opens and in what order, which values it reads and with what buffer size, how a value's
 * length, type and NUL ending decide the status and the folder text, and which status each failing
 * registry call leads to. lookUp starts every lookup from a buffer of sentinel bytes. Most cases
 * also check that every key opened was closed again.
 */
#include "install/lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using standin::Call;
using standin::callsOf;

// Appended to data that should carry a terminator, and left off to test data without one.
const std::string kNul(1, '\0');

class LookupTest : public StandinTest {
 protected:
  // Runs the lookup into a buffer full of sentinel bytes.
  LookupStatus lookUp() {
    fillSentinel(folder_);
    return findInstallLocation(folder_);
  }

  // The roots opened, in order.
  std::vector<std::string> rootsOpened() {
    std::vector<std::string> roots;
    // Relies on record putting rootName's "HKLM" or "HKCU" in first.
    for (const Call& c : callsOf(standin::kRegOpenKeyExA)) {
      roots.push_back(c.first);
    }
    return roots;
  }

  std::vector<std::string> valuesRead() {
    std::vector<std::string> names;
    // The default value is recorded as "".
    for (const Call& c : callsOf(standin::kRegQueryValueExA)) {
      names.push_back(c.first);
    }
    return names;
  }

  PathBuffer folder_;
};

TEST_F(LookupTest, MachineRootWinsAndUserRootIsOnlyAFallbackForOpening) {
  struct Case {
    const char* what;
    void (*arrange)();
    LookupStatus status;
    std::string folder;
    std::vector<std::string> roots;
  };
  const Case cases[] = {
      {"machine root only",
       [] { registerApp(HKEY_LOCAL_MACHINE, "C:\\Machine"); },
       Found,
       "C:\\Machine",
       {"HKLM"}},
      {"both roots: the machine one is read",
       [] {
         registerApp(HKEY_LOCAL_MACHINE, "C:\\Machine");
         registerApp(HKEY_CURRENT_USER, "C:\\User");
       },
       Found,
       "C:\\Machine",
       {"HKLM"}},
      {"user root only",
       [] { registerApp(HKEY_CURRENT_USER, "C:\\User"); },
       Found,
       "C:\\User",
       {"HKLM", "HKCU"}},
      {"machine subkey cannot be opened for reading",
       [] {
         registerApp(HKEY_LOCAL_MACHINE, "C:\\Machine");
         // The values stay, but opening now fails with ERROR_ACCESS_DENIED. The lookup treats that
         // like a missing key and falls back to HKCU.
         standin::denyOpen(HKEY_LOCAL_MACHINE, kAppPathsSubkey);
         registerApp(HKEY_CURRENT_USER, "C:\\User");
       },
       Found,
       "C:\\User",
       {"HKLM", "HKCU"}},
      {"machine subkey lacks Path: the user root is not consulted",
       [] {
         // The second open runs only when the first fails. A machine registration without Path
         // therefore ends in Unreadable and never reaches the complete user one.
         standin::putValue(HKEY_LOCAL_MACHINE, kAppPathsSubkey, "", REG_SZ,
                           "C:\\Machine\\app.exe" + kNul);
         registerApp(HKEY_CURRENT_USER, "C:\\User");
       },
       Unreadable,
       "",
       {"HKLM"}},
      {"registered under neither root", [] {}, Absent, "", {"HKLM", "HKCU"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin::reset();
    c.arrange();
    EXPECT_EQ(c.status, lookUp());
    if (c.status == Found) {
      EXPECT_EQ(c.folder, textOf(folder_));
    }
    EXPECT_EQ(c.roots, rootsOpened());
    // Every path through the lookup closes the key it opened.
    EXPECT_EQ(0, standin::openKeyCount());
  }
}

TEST_F(LookupTest, OpensReadOnlyAndReadsBothValuesWithTheWholeBuffer) {
  registerApp(HKEY_CURRENT_USER, "C:\\User");
  ASSERT_EQ(Found, lookUp());
  for (const Call& open : callsOf(standin::kRegOpenKeyExA)) {
    EXPECT_EQ(kAppPathsSubkey, open.second);
    EXPECT_EQ(uint64_t{KEY_READ}, open.flags);
    // The size slot of an open record holds its options.
    EXPECT_EQ(0u, open.size) << "options";
  }
  EXPECT_EQ((std::vector<std::string>{"", "Path"}), valuesRead());
  for (const Call& read : callsOf(standin::kRegQueryValueExA)) {
    // The recorded size is taken before the call, so this is the whole buffer the product offers.
    EXPECT_EQ(uint64_t{kPathCapacity}, read.size);
    EXPECT_EQ("", read.second) << "reserved must be null";
  }
  // One close for one open: the HKLM open failed, so nothing was opened there.
  EXPECT_EQ(1, standin::callCount(standin::kRegCloseKey));
}

TEST_F(LookupTest, ValueContentAndLength) {
  struct Case {
    const char* what;
    std::string defaultData;
    DWORD pathType;
    std::string pathData;
    LookupStatus status;
    std::string folder;
  };
  // 263 bytes of text plus a NUL fill the 264-byte buffer exactly.
  const std::string k263(263, 'p');
  const std::string k264(264, 'p');
  // Traced through readText: k264 + NUL is 265 bytes, more than 264, so the query returns
  // ERROR_MORE_DATA. k264 without a NUL returns a size of 264 with no NUL inside. k263 without a
  // NUL gets its NUL written at index 263. Empty data give a size of 0 and a NUL at index 0.
  const Case cases[] = {
      {"263 bytes of text fit", "C:\\a.exe" + kNul, REG_SZ, k263 + kNul, Found,
       k263},
      {"264 bytes of text do not", "C:\\a.exe" + kNul, REG_SZ, k264 + kNul,
       Unreadable, ""},
      {"default value of 264 bytes of text", k264 + kNul, REG_SZ,
       "C:\\App" + kNul, Unreadable, ""},
      {"default value of 263 bytes of text", k263 + kNul, REG_SZ,
       "C:\\App" + kNul, Found, "C:\\App"},
      {"no NUL in the data: ended in the buffer", "C:\\a.exe" + kNul,
       REG_BINARY, "C:\\App", Found, "C:\\App"},
      {"263 bytes without NUL", "C:\\a.exe" + kNul, REG_BINARY, k263, Found,
       k263},
      {"264 bytes without NUL fill the buffer: too long", "C:\\a.exe" + kNul,
       REG_BINARY, k264, Unreadable, ""},
      {"default value without NUL", "C:\\a.exe", REG_SZ, "C:\\App" + kNul,
       Found, "C:\\App"},
      {"embedded NUL ends the text", "C:\\a.exe" + kNul, REG_SZ,
       "C:\\App" + kNul + "junk" + kNul, Found, "C:\\App"},
      {"expandable string taken as it stands", "C:\\a.exe" + kNul,
       REG_EXPAND_SZ, "%ProgramFiles%\\App" + kNul, Found,
       "%ProgramFiles%\\App"},
      {"non-string type taken as text", "C:\\a.exe" + kNul, REG_DWORD,
       "C:\\App" + kNul, Found, "C:\\App"},
      {"empty Path", "C:\\a.exe" + kNul, REG_SZ, "", Found, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin::reset();
    standin::putValue(HKEY_LOCAL_MACHINE, kAppPathsSubkey, "", REG_SZ,
                      c.defaultData);
    standin::putValue(HKEY_LOCAL_MACHINE, kAppPathsSubkey, "Path", c.pathType,
                      c.pathData);
    EXPECT_EQ(c.status, lookUp());
    if (c.status == Found) {
      EXPECT_EQ(c.folder, textOf(folder_));
    }
    EXPECT_EQ(0, standin::openKeyCount());
  }
}

TEST_F(LookupTest, DefaultValueMissingStopsBeforePath) {
  standin::putValue(HKEY_LOCAL_MACHINE, kAppPathsSubkey, "Path", REG_SZ,
                    "C:\\App" + kNul);
  // The default value is read first and its failure stops the &&, so Path is never queried.
  EXPECT_EQ(Unreadable, lookUp());
  EXPECT_EQ((std::vector<std::string>{""}), valuesRead());
  EXPECT_EQ(0, standin::openKeyCount());
}

TEST_F(LookupTest, EveryFailingRegistryCallEndsInTheRightStatus) {
  struct Case {
    standin::Fn fn;
    int nth;
    LookupStatus status;
  };
  // Registered under the machine root only.
  const Case cases[] = {
      {standin::kRegOpenKeyExA, 1, Absent},
      {standin::kRegQueryValueExA, 1, Unreadable},
      {standin::kRegQueryValueExA, 2, Unreadable},
      // A failed close does not make the folder read any less.
      {standin::kRegCloseKey, 1, Found},
  };
  // A failed first open has no HKCU key to fall back to, so it gives Absent. Either failed read
  // gives Unreadable. RegCloseKey's result is not checked, so a failed close still gives Found.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(standin::fnName(c.fn)) + " #" +
                 std::to_string(c.nth));
    standin::reset();
    registerApp(HKEY_LOCAL_MACHINE, "C:\\Machine");
    standin::failCall(c.fn, c.nth, ERROR_ACCESS_DENIED);
    EXPECT_EQ(c.status, lookUp()) << callTrace();
  }
}

}  // namespace
