// Helpers shared by the unit tests.
#ifndef FIXSETUP_TESTS_UNIT_TEST_SUPPORT_H_
#define FIXSETUP_TESTS_UNIT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>

#include "install/lookup.h"
#include "install/path_buffer.h"
#include "standin.h"

// Written into buffers before a call, so a byte the call should not have
// touched stands out.
const char kSentinel = static_cast<char>(0xBD);

inline void fillSentinel(PathBuffer& buffer) {
  for (char& c : buffer.text) c = kSentinel;
}

// The text as a string, ended at its NUL; fails the test when the buffer
// holds none, so no read runs past it.
inline std::string textOf(const PathBuffer& buffer) {
  for (unsigned i = 0; i < kPathCapacity; ++i) {
    if (buffer.text[i] == '\0') return std::string(buffer.text, i);
  }
  ADD_FAILURE() << "no NUL inside the buffer";
  return std::string();
}

// A complete registration as the application's installer writes it, with the
// strings' terminating NULs as the registry stores them.
inline void registerApp(HKEY root, const std::string& folder) {
  standin::putValue(root, kAppPathsSubkey, "", REG_SZ,
                    folder + "\\app.exe" + std::string(1, '\0'));
  standin::putValue(root, kAppPathsSubkey, kPathValueName, REG_SZ,
                    folder + std::string(1, '\0'));
}

// The platform calls made so far, one line each, for readable failures.
inline std::string callTrace() {
  std::string out;
  for (const standin::Call& c : standin::calls()) {
    out += std::string(standin::fnName(c.fn)) + "(" + c.first + ", " +
           c.second + ", " + std::to_string(c.flags) + ")\n";
  }
  return out;
}

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::reset(); }
};

#endif  // FIXSETUP_TESTS_UNIT_TEST_SUPPORT_H_
