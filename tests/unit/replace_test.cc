/*
 * Tests replacePackFile on a standin folder. It copies data\scr.pak beside the old pack as scr.pa~
 * and then moves that over scr.pak. Failures are injected through limitCopies, holdOpen and
 * failCall, and the recorded calls are read back. After every outcome the folder must hold either
 * the old pack byte for byte or the new one, and never a leftover staged file. Cases that loop
 * rebuild their files after standin::reset.
 */
#include "install/replace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using Names = std::vector<std::string>;

const char kOld[] = "old pack";
// The two packs have different contents, so a contents check tells which one sits in the folder.
const char kNew[] = "the new pack, longer than the old one";

class ReplaceTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    standin::putFile("data\\scr.pak", kNew);
    standin::putFile("D:\\App\\scr.pak", kOld);
    standin::putFile("D:\\App\\app.exe", "program");
  }

  // Passes the folder text exactly as given, NUL included, in a sentinel-filled buffer.
  bool replaceIn(const std::string& folder) {
    PathBuffer buffer;
    fillSentinel(buffer);
    std::memcpy(buffer.text, folder.c_str(), folder.size() + 1);
    return replacePackFile(buffer);
  }
};

TEST_F(ReplaceTest, OutcomeAndWhatTheFolderHoldsAfterwards) {
  // A marker that is only compared; putFile never receives it as attributes.
  const DWORD kNoOld = 0xFFFFFFFF;
  struct Case {
    const char* what;
    DWORD oldAttributes;  // kNoOld: no old pack before the run
    bool withSource;
    void (*arrange)();
    bool replaced;
  };
  const Case cases[] = {
      {"plain replacement", 0, true, [] {}, true},
      {"no old pack before", kNoOld, true, [] {}, true},
      {"read-only old pack", FILE_ATTRIBUTE_READONLY, true, [] {}, true},
      {"hidden old pack", FILE_ATTRIBUTE_HIDDEN, true, [] {}, true},
      {"read-only, hidden and system old pack",
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       true, [] {}, true},
      {"read-only staged file left by an interrupted run", 0, true,
       [] {
         // The leftover is read-only and hidden, so the run must clear its attributes before
         // deleting it.
         standin::putFile("D:\\App\\scr.pa~", "partial",
                          FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
       },
       true},
      {"source missing", 0, false, [] {}, false},
      {"source missing, no old pack", kNoOld, false, [] {}, false},
      {"disk full part way through the copy", 0, true,
       [] { standin::limitCopies(5); }, false},
      {"old pack held open by another process", 0, true,
       [] { standin::holdOpen("D:\\App\\scr.pak"); }, false},
      {"putting the new pack in place fails", 0, true,
       [] { standin::failCall(standin::kMoveFileExA, 1, ERROR_ACCESS_DENIED); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin::reset();
    standin::putFile("D:\\App\\app.exe", "program");
    if (c.withSource) standin::putFile("data\\scr.pak", kNew);
    const bool hadOld = c.oldAttributes != kNoOld;
    if (hadOld) standin::putFile("D:\\App\\scr.pak", kOld, c.oldAttributes);
    // Runs after the files exist, so holdOpen and putFile act on them.
    c.arrange();
    EXPECT_EQ(c.replaced, replaceIn("D:\\App")) << callTrace();
    // Never lost: the old pack byte for byte, or the new one; no staged file.
    const Names expected =
        (c.replaced || hadOld) ? Names{"app.exe", "scr.pak"} : Names{"app.exe"};
    EXPECT_EQ(expected, standin::listFolder("D:\\App"));
    if (c.replaced || hadOld) {
      EXPECT_EQ(c.replaced ? kNew : kOld,
                standin::contents("D:\\App\\scr.pak"));
    }
  }
}

TEST_F(ReplaceTest, StagesBesideTheOldPackThenSwapsInOneStep) {
  ASSERT_TRUE(replaceIn("D:\\App"));
  using standin::Call;
  const std::vector<Call>& calls = standin::calls();
  // The exact order is: clear attributes on scr.pa~, delete it, copy the source onto it, make the
  // old pack normal, then move. The old pack is not touched before the final move.
  ASSERT_EQ(5u, calls.size()) << callTrace();
  EXPECT_EQ(standin::kSetFileAttributesA, calls[0].fn);
  EXPECT_EQ("D:\\App\\scr.pa~", calls[0].first);
  EXPECT_EQ(standin::kDeleteFileA, calls[1].fn);
  EXPECT_EQ("D:\\App\\scr.pa~", calls[1].first);
  EXPECT_EQ(standin::kCopyFileA, calls[2].fn);
  EXPECT_EQ("data/scr.pak", calls[2].first);
  EXPECT_EQ("D:\\App\\scr.pa~", calls[2].second);
  // bFailIfExists is FALSE, so the copy may overwrite a staged file.
  EXPECT_EQ(uint64_t{FALSE}, calls[2].flags);
  EXPECT_EQ(standin::kSetFileAttributesA, calls[3].fn);
  EXPECT_EQ("D:\\App\\scr.pak", calls[3].first);
  // Clearing read-only, hidden and system attributes lets the move replace the old pack.
  EXPECT_EQ(uint64_t{FILE_ATTRIBUTE_NORMAL}, calls[3].flags);
  EXPECT_EQ(standin::kMoveFileExA, calls[4].fn);
  EXPECT_EQ("D:\\App\\scr.pa~", calls[4].first);
  EXPECT_EQ("D:\\App\\scr.pak", calls[4].second);
  // MOVEFILE_REPLACE_EXISTING makes the swap a single call, and MOVEFILE_WRITE_THROUGH returns
  // only after the move reaches the disk.
  EXPECT_EQ(uint64_t{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH},
            calls[4].flags);
}

// No trimming or separator parsing is done. A trailing backslash yields a doubled one, and 0x5C
// trail bytes are kept.
TEST_F(ReplaceTest, FolderTextIsUsedAsItWasRead) {
  struct Case {
    const char* what;
    std::string folder;
    std::string target;
  };
  const Case cases[] = {
      {"trailing backslash", "D:\\App\\", "D:\\App\\\\scr.pak"},
      // 表 and ソ end in 0x5C.
      {"0x5C trail bytes", "D:\\\x95\x5C\x83\x5C",
       "D:\\\x95\x5C\x83\x5C\\scr.pak"},
      {"255 bytes, the longest that fits", "D:\\" + std::string(252, 'f'),
       "D:\\" + std::string(252, 'f') + "\\scr.pak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin::reset();
    standin::putFile("data\\scr.pak", kNew);
    standin::addFolder(c.folder);
    EXPECT_TRUE(replaceIn(c.folder)) << callTrace();
    const std::vector<standin::Call> moves =
        standin::callsOf(standin::kMoveFileExA);
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(c.target, moves[0].second);
    EXPECT_EQ(kNew, standin::contents(c.target));
  }
}

TEST_F(ReplaceTest, FolderTooLongIsRefusedBeforeAnyFileIsTouched) {
  const std::string folder = "D:\\" + std::string(253, 'f');  // 256 bytes
  standin::putFile(folder + "\\scr.pak", kOld);
  EXPECT_FALSE(replaceIn(folder));
  // The length check comes before any file call, so nothing is recorded.
  EXPECT_TRUE(standin::calls().empty()) << callTrace();
  EXPECT_EQ(kOld, standin::contents(folder + "\\scr.pak"));
}

TEST_F(ReplaceTest, FolderThatDoesNotExist) {
  // The existing folder D:\App must be left with its old pack.
  EXPECT_FALSE(replaceIn("D:\\Missing"));
  EXPECT_EQ(kOld, standin::contents("D:\\App\\scr.pak"));
}

// Fails each file call of a run in turn: the old pack must survive every one.
TEST_F(ReplaceTest, FailureSweepNeverLosesThePackFile) {
  const standin::Fn fns[] = {standin::kSetFileAttributesA,
                             standin::kDeleteFileA, standin::kCopyFileA,
                             standin::kMoveFileExA};
  for (standin::Fn fn : fns) {
    // Four functions, each failed on its first, second or third call, give twelve runs.
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(std::string(standin::fnName(fn)) + " #" +
                   std::to_string(nth));
      // SetUp is called directly, so each run starts from fresh files.
      SetUp();
      standin::putFile("D:\\App\\scr.pak", kOld, FILE_ATTRIBUTE_READONLY);
      standin::failCall(fn, nth, ERROR_ACCESS_DENIED);
      const bool replaced = replaceIn("D:\\App");
      // Either outcome passes, but only if the pack on disk matches the reported result.
      EXPECT_EQ(replaced ? kNew : kOld, standin::contents("D:\\App\\scr.pak"))
          << callTrace();
      // The staged file survives only when deleting it was itself refused.
      if (fn != standin::kDeleteFileA && fn != standin::kSetFileAttributesA) {
        EXPECT_FALSE(standin::exists("D:\\App\\scr.pa~")) << callTrace();
      }
    }
  }
}

}  // namespace
