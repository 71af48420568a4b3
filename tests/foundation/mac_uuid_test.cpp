/*
 * Points the machine id file at a temporary file. uuidForDevice should turn a 32-hex-digit id into
 * upper-case 8-4-4-4-12 form, give the same answer when called again, and give none for an id that
 * is too short.
 */
#include "foundation/mac_uuid.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/machine_id.h"
#include "support/temp_dir.h"

namespace norvale {
namespace {

TEST(MacUUIDTest, UpperCaseUuidOrNone) {
  test::TempDir dir;
  std::ofstream(dir.path() / "id") << "a1b2c3d4e5f60718293a4b5c6d7e8f90\n";
  platform::setMachineIdPathForTesting(dir.path() / "id");
  EXPECT_EQ(MacUUID::uuidForDevice(), "A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F90");
  EXPECT_EQ(MacUUID::uuidForDevice(), MacUUID::uuidForDevice());

  std::ofstream(dir.path() / "short") << "a1b2c3\n";  // too short to hold an id
  platform::setMachineIdPathForTesting(dir.path() / "short");
  EXPECT_EQ(MacUUID::uuidForDevice(), std::nullopt);
  // Restores the system path so that later tests read the real machine id.
  platform::setMachineIdPathForTesting("/etc/machine-id");
}

}  // namespace
}  // namespace norvale
