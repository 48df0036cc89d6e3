/*
 * Drives runFix and WinMain over the in-memory platform of namespace standin, and checks which
 * notices appear, in what order, and what pack file ends up in the install folder. Each case
 * resets the platform, arranges registry values and files, runs once, and then maps every logged
 * MessageBoxA back to a NoticeKind through shownKinds. The outcome cases pair each lookup or
 * replacement result with the notice it leads to. The remaining tests show that DLL-search
 * hardening, a failing notice and WinMain's arguments leave a successful run unchanged.
 */
#include "run/fix_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/notices.h"
#include "test_support.h"

// Declared here so the tests can call the program's entry point directly with chosen arguments.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);

namespace {

class FixRunTest : public StandinTest {
 protected:
  // A fresh platform where the application is registered and installed and
  // the kit holds a new pack: a run ends in Done.
  static void installedWithKit() {
    standin::reset();
    registerApp(HKEY_LOCAL_MACHINE, "D:\\App");
    standin::addFolder("D:\\App");
    standin::putFile("data\\scr.pak", "new");
  }

  void expectDone() {
    // Done alone is not enough: the kit's bytes must also sit at the target path.
    EXPECT_EQ((std::vector<int>{Opening, Done}), shownKinds());
    EXPECT_EQ("new", standin::contents("D:\\App\\scr.pak"));
  }

  // Each shown notice as the kind whose exact text, caption and style it
  // carries; -1 for one that matches none.
  std::vector<int> shownKinds() {
    std::vector<int> kinds;
    for (const standin::Shown& s : standin::notices()) {
      int kind = -1;
      // Four matches the size of kNotices. A match also needs the notice to be shown without an
      // owner window.
      for (int k = 0; k < 4; ++k) {
        if (s.text == kNotices[k].text && s.caption == kNotices[k].caption &&
            s.style == kNotices[k].style && s.ownerless) {
          kind = k;
        }
      }
      kinds.push_back(kind);
    }
    return kinds;
  }
};

TEST_F(FixRunTest, EachOutcomeShowsOpeningThenItsNoticeAndExitsWithZero) {
  struct Case {
    const char* what;
    void (*arrange)();
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"registered and source present",
       [] {
         registerApp(HKEY_LOCAL_MACHINE, "D:\\App");
         standin::putFile("data\\scr.pak", "new");
       },
       {Opening, Done}},
      {"copy fails: no source",
       [] { registerApp(HKEY_LOCAL_MACHINE, "D:\\App"); },
       {Opening, Failed}},
      {"folder too long",
       [] {
         registerApp(HKEY_LOCAL_MACHINE, "D:\\App");
         // Replaces the registered Path with 256 bytes. Adding '\' and "scr.pak" makes 264 bytes,
         // one more than the 263 a PathBuffer holds, so composePath fails and the run shows Failed
         // even though the folder was found.
         standin::putValue(HKEY_LOCAL_MACHINE, kAppPathsSubkey, "Path", REG_SZ,
                           std::string(256, 'f'));
         standin::putFile("data\\scr.pak", "new");
       },
       {Opening, Failed}},
      {"registration lacks Path",
       [] {
         // Only the default value is written, so reading Path fails and the lookup is Unreadable.
         // That shows NotFound, the same notice as Absent.
         standin::putValue(HKEY_LOCAL_MACHINE, kAppPathsSubkey, "", REG_SZ,
                           "D:\\App\\app.exe");
         standin::putFile("data\\scr.pak", "new");
       },
       {Opening, NotFound}},
      {"not registered at all",
       [] { standin::putFile("data\\scr.pak", "new"); },
       {Opening, NotFound}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin::reset();
    // The install folder exists in every case. In "copy fails: no source", only the missing
    // data\scr.pak makes CopyFileA fail.
    standin::addFolder("D:\\App");
    c.arrange();
    EXPECT_EQ(0, runFix());
    EXPECT_EQ(c.kinds, shownKinds()) << callTrace();
  }
}

TEST_F(FixRunTest, NothingIsTouchedBeforeTheOpeningNoticeIsDismissed) {
  registerApp(HKEY_LOCAL_MACHINE, "D:\\App");
  standin::putFile("data\\scr.pak", "new");
  runFix();
  const std::vector<standin::Call>& calls = standin::calls();
  // At least the hardening call, the opening notice and the outcome notice.
  ASSERT_GE(calls.size(), 3u);
  // DLL search is narrowed first, so no later load can pick up a planted DLL.
  EXPECT_EQ(standin::kSetDefaultDllDirectories, calls[0].fn);
  EXPECT_EQ(uint64_t{LOAD_LIBRARY_SEARCH_SYSTEM32}, calls[0].flags);
  // Because GetModuleHandleA and GetProcAddress are not logged, the opening notice at index 1
  // proves that no registry or file call came before it.
  EXPECT_EQ(standin::kMessageBoxA, calls[1].fn);
  EXPECT_EQ(kNotices[Opening].caption, calls[1].second);
  EXPECT_EQ(standin::kMessageBoxA, calls.back().fn);
}

TEST_F(FixRunTest, RunsTheSameWithoutDllDirectoriesOrWhenNoticesFail) {
  struct Case {
    const char* what;
    void (*arrange)();
  };
  const Case cases[] = {
      {"system without SetDefaultDllDirectories",
       [] { standin::withoutDllDirectories(); }},
      {"SetDefaultDllDirectories fails",
       [] { standin::failCall(standin::kSetDefaultDllDirectories, 1, 87); }},
      {"the opening notice cannot be shown",
       [] {
         // runFix ignores MessageBoxA's result, so the run still reaches Done.
         standin::failCall(standin::kMessageBoxA, 1, ERROR_ACCESS_DENIED);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    installedWithKit();
    c.arrange();
    EXPECT_EQ(0, runFix());
    expectDone();
  }
}

TEST_F(FixRunTest, CommandLineAndShowValueLeaveTheRunUnchanged) {
  char empty[] = "";
  char arguments[] = "/S /D=C:\\Other data\\other.pak";
  struct Case {
    LPSTR commandLine;
    int show;
  };
  // Whatever the command line or show value, the same registry and files must lead to Done.
  const Case cases[] = {{empty, 1}, {arguments, 0}, {arguments, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    installedWithKit();
    EXPECT_EQ(0, WinMain(nullptr, nullptr, c.commandLine, c.show));
    expectDone();
  }
}

}  // namespace
