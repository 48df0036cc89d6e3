/*
 * Checks that composePath joins a folder held in a PathBuffer to "scr.pak" with exactly one added
 * backslash, and that it refuses folders too long to fit. Every buffer starts full of sentinel
 * bytes, so any write past the result's NUL shows up.
 */
#include "install/path_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace {

PathBuffer bufferOf(const std::string& text) {
  PathBuffer b;
  fillSentinel(b);
  // The copy includes the NUL, so the text plus one byte must fit in the buffer.
  std::memcpy(b.text, text.c_str(), text.size() + 1);
  return b;
}

TEST(ComposePathTest, JoinsFolderAndNameWithOneBackslashWithinBound) {
  struct Case {
    const char* what;
    std::string folder;
    bool fits;
    std::string expected;
  };
  const Case cases[] = {
      {"plain folder", "D:\\App", true, "D:\\App\\scr.pak"},
      {"trailing backslash kept", "D:\\App\\", true, "D:\\App\\\\scr.pak"},
      // 表 is 0x95 0x5C: its trail byte must not be taken for a separator.
      {"0x5C trail byte kept", "D:\\\x95\x5C", true, "D:\\\x95\x5C\\scr.pak"},
      {"255-byte folder fills 263 bytes", std::string(255, 'a'), true,
       std::string(255, 'a') + "\\scr.pak"},
      {"256-byte folder refused", std::string(256, 'a'), false, ""},
      {"263-byte folder refused", std::string(263, 'a'), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PathBuffer folder = bufferOf(c.folder);
    PathBuffer out;
    fillSentinel(out);
    EXPECT_EQ(c.fits, composePath(folder, "scr.pak", out));
    // A refused case expects "", so composePath must still put a NUL at the start of out.
    EXPECT_EQ(c.expected, textOf(out));
    if (!c.fits) continue;
    // Nothing past the NUL is written.
    for (unsigned i = c.expected.size() + 1; i < kPathCapacity; ++i) {
      ASSERT_EQ(kSentinel, out.text[i]) << "byte " << i;
    }
  }
}

}  // namespace
