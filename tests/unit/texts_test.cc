// The texts must be exact code page 932 bytes: they are checked here against
// the C library's own conversion of the characters.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "install/lookup.h"
#include "run/notices.h"

namespace {

std::string toCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(reinterpret_cast<iconv_t>(-1), cd);
  std::string in = utf8;
  char out[512];
  char* inp = &in[0];
  size_t inLeft = in.size();
  char* outp = out;
  size_t outLeft = sizeof out;
  EXPECT_NE(static_cast<size_t>(-1), iconv(cd, &inp, &inLeft, &outp, &outLeft));
  iconv_close(cd);
  return std::string(out, outp);
}

TEST(TextsTest, NoticesAreTheCodePage932BytesOfTheirCharacters) {
  struct Case {
    NoticeKind kind;
    const char* text;
    const char* caption;
    unsigned style;
  };
  const Case cases[] = {
      {Opening,
       "ヨモカの修正を行います。\n起動中のアプリケーションは全て終了して下さい"
       "。",
       "修正セットアップ", 0x40},
      {NotFound,
       "ヨモカが検索できません。\nヨモカがインストールされていない可能性があり"
       "ます。",
       "確認", 0x40},
      {Done, "修正個所は全て修正しました。", "作業完了", 0x40},
      {Failed, "修正に失敗しました。", "エラー", 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(toCp932(c.text), kNotices[c.kind].text);
    EXPECT_EQ(toCp932(c.caption), kNotices[c.kind].caption);
    EXPECT_EQ(c.style, kNotices[c.kind].style);
    // A carriage return would show as a second break on some systems.
    EXPECT_EQ(std::string::npos, std::string(kNotices[c.kind].text).find('\r'));
  }
}

TEST(TextsTest, BytesThatAByteWiseBackslashHandlingWouldBreak) {
  // 能 is 0x94 0x5C: a source saved in Shift_JIS or an escape slip loses it.
  const std::string notFound = kNotices[NotFound].text;
  EXPECT_EQ(75u, notFound.size());
  EXPECT_EQ(std::string("\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82"
                        "\xdc\x82\xb7\x81\x42"),
            notFound.substr(notFound.size() - 18));
}

TEST(TextsTest, AppPathsSubkeyIsTheCodePage932BytesOfItsName) {
  const std::string subkey = kAppPathsSubkey;
  EXPECT_EQ(62u, subkey.size());
  EXPECT_EQ(toCp932("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                    "Paths\\ヨモカ.exe"),
            subkey);
  EXPECT_STREQ("Path", kPathValueName);
}

}  // namespace
