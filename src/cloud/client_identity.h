#pragma once
// What the request core reads of the machine and the user's settings: the
// computer's name, the machine id, the preferred languages, the application
// version, the current time and the time-zone offset. Each is a function so
// that tests (and the application, where Qt knows better) can replace it.
//
// Threads: current() and install() may be called from any thread; the
// functions of an installed identity must be safe from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_helpers.h"

namespace norvale::cloud {

struct ClientIdentity {
  // The computer's name; none when the system gives none.
  std::function<std::optional<std::string>()> hostName;
  // The machine id (upper-case UUID); none when unavailable.
  std::function<std::optional<std::string>()> machineId;
  // Preferred language tags in the user's order ("en-US", "de-DE").
  std::function<std::vector<std::string>()> preferredLanguages;
  // The application's short version text; empty when unknown.
  std::function<std::string()> appVersion;
  // Seconds east of Greenwich of the current local time, daylight saving included.
  std::function<std::int64_t()> timezoneOffset_s;
  // The current time (request time stamps, token expiry).
  std::function<Date()> now;
  // The current locale's region code ("" when none) and identifier ("en_US").
  std::function<std::string()> localeRegionCode;
  std::function<std::string()> localeIdentifier;

  // Read from the system: gethostname, /etc/machine-id, LANGUAGE/LC_ALL/LANG,
  // localtime, the system clock.
  static ClientIdentity system();
  // The installed identity (system() until something is installed).
  static std::shared_ptr<const ClientIdentity> current();
  // Installs `identity`; null restores system().
  static void install(std::shared_ptr<const ClientIdentity> identity);
};

}  // namespace norvale::cloud
