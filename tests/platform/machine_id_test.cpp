/*
 * Tests for reading the machine id. machineIdFromText accepts only a 32-digit hex string with an
 * optional trailing newline. It returns the uppercase 8-4-4-4-12 dashed form. machineId() reads
 * from a path that tests can redirect and caches the result. readMachineId reads a given path
 * directly.
 */
#include "platform/machine_id.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::platform {
namespace {

TEST(MachineIdTest, ParsesOnlyAWholeId) {
  using Opt = std::optional<std::string>;
  // Upper and lower case are both accepted and both give uppercase output. Leading space, wrong
  // length, a non-hex digit, an already dashed id, empty input and NUL bytes are all refused.
  const std::vector<std::pair<std::string, Opt>> cases = {
      {"0123456789abcdef0123456789ABCDEF\n", "01234567-89AB-CDEF-0123-456789ABCDEF"},
      {"0123456789abcdef0123456789abcdef", "01234567-89AB-CDEF-0123-456789ABCDEF"},
      {"0123456789abcdef0123456789abcde\n", std::nullopt},     // one digit short
      {"0123456789abcdef0123456789abcdef0\n", std::nullopt},   // one too many
      {"0123456789abcdef0123456789abcdeg\n", std::nullopt},    // not hex
      {"01234567-89ab-cdef-0123-456789abcdef", std::nullopt},  // already dashed: not the file's form
      {" 0123456789abcdef0123456789abcdef", std::nullopt},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {std::string(32, '\0'), std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(machineIdFromText(text), expected) << text;
}

TEST(MachineIdTest, ReadOnceAndCached) {
  test::TempDir dir;
  const auto path = dir.path() / "machine-id";
  std::ofstream(path) << "00112233445566778899aabbccddeeff\n";
  // Redirecting the path makes machineId() read the temp file instead of the system one.
  setMachineIdPathForTesting(path);
  const auto first = machineId();
  EXPECT_EQ(first, "00112233-4455-6677-8899-AABBCCDDEEFF");
  // The file is overwritten with a different id to prove the second call returns the cached value.
  std::ofstream(path) << "ffffffffffffffffffffffffffffffff\n";
  EXPECT_EQ(machineId(), first);  // cached, not read again

  // After the path changes, the new path is read: the missing file gives nullopt rather than the
  // earlier cached id.
  setMachineIdPathForTesting(dir.path() / "missing");
  EXPECT_EQ(machineId(), std::nullopt);
  EXPECT_EQ(readMachineId(dir.path()), std::nullopt);  // a folder is no id file
  // The system path is restored so later tests in the same process read the real id.
  setMachineIdPathForTesting("/etc/machine-id");
}

TEST(MachineIdTest, ThisMachinesIdHasTheUuidForm) {
  const auto id = readMachineId("/etc/machine-id");
  if (!id) GTEST_SKIP() << "this machine has no /etc/machine-id";
  ASSERT_EQ(id->size(), 36u);
  for (size_t i = 0; i < id->size(); ++i) {
    const char c = (*id)[i];
    // With 32 digits split 8-4-4-4-12, the dashes fall at indexes 8, 13, 18 and 23, which makes 36
    // characters in all.
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(c, '-');
    else
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << *id;
  }
}

}  // namespace
}  // namespace norvale::platform
