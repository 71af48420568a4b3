/*
 * Tests for the password stores. MemoryKeychain keeps one password per service and account pair,
 * and it lists the accounts of one service. The process-wide standard keychain can be swapped for
 * a test double, and passing null brings back the SecretServiceKeychain. A SecretServiceKeychain
 * that cannot reach a session bus must report failure from every call instead of throwing.
 */
#include "platform/keychain.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace norvale::platform {
namespace {

TEST(MemoryKeychain, KeepsOnePasswordPerServiceAndAccount) {
  MemoryKeychain keychain;
  EXPECT_EQ(keychain.password("svc", "alice"), std::nullopt);
  EXPECT_TRUE(keychain.setPassword("one", "svc", "alice"));
  EXPECT_TRUE(keychain.setPassword("two", "svc", "bob"));
  EXPECT_TRUE(keychain.setPassword("three", "other", "alice"));
  EXPECT_TRUE(keychain.setPassword("uno", "svc", "alice"));  // replaces
  EXPECT_EQ(keychain.password("svc", "alice"), "uno");
  EXPECT_EQ(keychain.password("svc", "bob"), "two");
  EXPECT_EQ(keychain.password("other", "alice"), "three");
  // The in-memory store reports success on delete whether or not an entry existed. Compare the
  // Secret Service case below, where delete returns false with no bus.
  EXPECT_TRUE(keychain.deletePassword("svc", "alice"));
  EXPECT_TRUE(keychain.deletePassword("svc", "alice"));  // already gone: still fine
  EXPECT_EQ(keychain.password("svc", "alice"), std::nullopt);
  EXPECT_EQ(keychain.password("other", "alice"), "three");
}

TEST(MemoryKeychain, ListsTheAccountsOfOneService) {
  MemoryKeychain keychain;
  EXPECT_TRUE(keychain.accounts("svc").empty());
  keychain.setPassword("one", "svc", "alice");
  keychain.setPassword("two", "svc", "bob");
  // "svcPHONE" starts with "svc", so it checks that accounts() matches the service exactly and not
  // by prefix.
  keychain.setPassword("three", "svcPHONE", "carol");
  auto accounts = keychain.accounts("svc");
  // The accounts are sorted before comparing, because the test does not rely on the order
  // accounts() returns.
  std::sort(accounts.begin(), accounts.end());
  EXPECT_EQ(accounts, (std::vector<std::string>{"alice", "bob"}));
}

TEST(Keychain, StandardCanBeReplacedForTests) {
  auto memory = std::make_shared<MemoryKeychain>();
  Keychain::setStandard(memory);
  EXPECT_EQ(Keychain::standard(), memory);
  // Null restores the default. The cast checks that the default is the Secret Service backed type.
  Keychain::setStandard(nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<SecretServiceKeychain>(Keychain::standard()), nullptr);
}

TEST(SecretServiceKeychain, FailsCleanlyWithoutASessionBus) {
  test::TempDir dir;
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved_value = saved ? saved : "";
  // The bus address points at a socket path that does not exist inside a fresh temp folder, so no
  // connection can succeed.
  const std::string address = "unix:path=" + (dir.path() / "no-bus").string();
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  SecretServiceKeychain keychain;
  // Every operation must fail softly: false for writes and deletes, nullopt for reads, and an
  // empty list for accounts.
  EXPECT_FALSE(keychain.setPassword("secret", "svc", "alice"));
  EXPECT_EQ(keychain.password("svc", "alice"), std::nullopt);
  EXPECT_FALSE(keychain.deletePassword("svc", "alice"));
  EXPECT_TRUE(keychain.accounts("svc").empty());
  // The variable is put back as it was, or removed if it was absent, so later tests see the real
  // session bus.
  if (saved)
    setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace norvale::platform
