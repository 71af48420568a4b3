/*
 * Tests PWDManager, which keeps passwords in a platform::Keychain under two services: the given
 * name for e-mail accounts, and that name plus "PHONE" for phone numbers. One shared check runs
 * over an in-memory keychain. It runs again in a forked child under a private D-Bus session, over
 * gnome-keyring's Secret Service. Other tests cover the log line removeAll writes and the
 * process-wide Manager(), which uses the bundle identifier and the keychain set with
 * Keychain::setStandard.
 */
#include "account/pwd_manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "account/bundle_identifier.h"
#include "foundation/system_log.h"
#include "support/temp_dir.h"

namespace norvale::account {
namespace {

// The behaviours every keychain must show through PWDManager.
void checkRoundTrip(const std::shared_ptr<platform::Keychain>& keychain) {
  PWDManager manager(keychain, "org.norvale.test");
  EXPECT_EQ(manager.phoneNumServiceKey(), "org.norvale.testPHONE");

  // Same text as e-mail account and phone number: two items, one per service.
  manager.savePasswordWithAccount("5551234", "mail-pw");
  manager.savePasswordWithPhoneNum("5551234", "phone-pw");
  EXPECT_EQ(manager.getPasswordWithAccount("5551234"), "mail-pw");
  EXPECT_EQ(manager.getPasswordWithPhoneNum("5551234"), "phone-pw");

  // Saving again replaces.
  manager.savePasswordWithAccount("a@example.com", "first");
  manager.savePasswordWithAccount("a@example.com", "second");
  EXPECT_EQ(manager.getPasswordWithAccount("a@example.com"), "second");

  // The session password lies in the e-mail service and goes with removeAll.
  keychain->setPassword("session-pw", "org.norvale.test", "login_password");
  manager.removeAll();
  EXPECT_EQ(manager.getPasswordWithAccount("5551234"), std::nullopt);
  EXPECT_EQ(manager.getPasswordWithAccount("a@example.com"), std::nullopt);
  EXPECT_EQ(keychain->password("org.norvale.test", "login_password"), std::nullopt);
  // removeAll leaves the phone service untouched.
  EXPECT_EQ(manager.getPasswordWithPhoneNum("5551234"), "phone-pw");

  manager.removePasswordWithAccount("missing");  // nothing there: no harm
  EXPECT_EQ(manager.getPasswordWithAccount("missing"), std::nullopt);
}

TEST(PWDManager, RoundTripOverTheMemoryKeychain) {
  checkRoundTrip(std::make_shared<platform::MemoryKeychain>());
}

TEST(PWDManager, RemoveAllLogsTheListedAccounts) {
  std::vector<std::string> lines;
  // Captures log lines. The sink is cleared before the assertions, so a failed ASSERT cannot leave
  // it capturing into a dead vector.
  setSystemLogSink([&](const std::string& line) { lines.push_back(line); });
  auto keychain = std::make_shared<platform::MemoryKeychain>();
  PWDManager manager(keychain, "svc");
  manager.removeAll();
  manager.savePasswordWithAccount("b@example.com", "pw");
  manager.removeAll();
  setSystemLogSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  // The first removeAll runs on an empty keychain and still logs, with an empty list.
  EXPECT_EQ(lines[0], "allAccount:()");
  EXPECT_EQ(lines[1], "allAccount:(b@example.com)");
}

TEST(PWDManager, SharedInstanceUsesTheBundleIdentifierAndTheProcessKeychain) {
  auto keychain = std::make_shared<platform::MemoryKeychain>();
  // Manager() takes the standard keychain, so it is set before the call and cleared at the end.
  platform::Keychain::setStandard(keychain);
  PWDManager::Manager().savePasswordWithPhoneNum("5550000", "pw");
  EXPECT_EQ(keychain->password(std::string(kBundleIdentifier) + "PHONE", "5550000"), "pw");
  // Both calls return the same object.
  EXPECT_EQ(&PWDManager::Manager(), &PWDManager::Manager());
  platform::Keychain::setStandard(nullptr);
}

// Against a real gnome-keyring: the test runs itself again inside a private
// D-Bus session whose keyring daemon is unlocked with a test password.
constexpr const char* kChildFlag = "NORVALE_KEYRING_CHILD";

TEST(PWDManagerGnomeKeyring, RoundTrip) {
  // The re-run child has the flag set, so it runs only the round trip, inside the keyring session
  // the parent set up.
  if (std::getenv(kChildFlag)) {
    checkRoundTrip(std::make_shared<platform::SecretServiceKeychain>());
    return;
  }
  if (std::system("command -v dbus-run-session >/dev/null 2>&1") != 0 ||
      std::system("command -v gnome-keyring-daemon >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is missing; the real keychain is not tested";

  test::TempDir home;
  // GLib keeps type and bus singletons for the life of the process; under
  // LeakSanitizer those are not our leaks.
  const auto suppressions = home.path() / "lsan.supp";
  std::ofstream(suppressions)
      << "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libsecret-1.so\n";
  // The test binary's own path, so the child can exec it with a filter naming just this test.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // gnome-keyring-daemon reads the unlock password from stdin. exec replaces the shell, so the
  // test's exit status becomes the session's.
  const std::string script =
      "echo -n test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"" +
      self + "\" --gtest_filter=PWDManagerGnomeKeyring.RoundTrip";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv(kChildFlag, "1", 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
    // HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR point into the temp directory, so keyring files and
    // sockets stay out of the real user's.
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    // dbus-run-session supplies the address of its own bus; clearing any inherited one keeps the
    // child off an existing session.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", script.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the atexit handlers and gtest teardown in the
    // forked copy.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The child writes to the same output, which is where its failure details appear.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the round trip failed inside the keyring session (output above)";
}

}  // namespace
}  // namespace norvale::account
