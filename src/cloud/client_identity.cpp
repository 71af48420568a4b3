/*
 * Builds the system identity from closures that read the host name, machine id, locale variables,
 * clock and time-zone offset each time they are called. One process-wide identity sits behind a
 * mutex: current() creates it from system() on first use, and install() replaces it. Callers keep
 * a shared_ptr, so an identity they already hold stays alive after a replacement.
 */
#include "cloud/client_identity.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "cloud/bundle_info.h"
#include "foundation/mac_uuid.h"

namespace norvale::cloud {

namespace {

// Guards installed in both current() and install().
std::mutex identityMutex;
std::shared_ptr<const ClientIdentity> installed;

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// "en_US.UTF-8" -> "en-US"; "C" and "POSIX" give nothing.
std::optional<std::string> tagOf(std::string locale) {
  // Drops the codeset and modifier: "de_DE.UTF-8" and "de_DE@euro" both become "de_DE" before the
  // dash swap.
  if (auto dot = locale.find_first_of(".@"); dot != std::string::npos) locale.resize(dot);
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  for (auto& c : locale)
    if (c == '_') c = '-';
  return locale;
}

std::vector<std::string> systemLanguages() {
  std::vector<std::string> out;
  const std::string language = envOr("LANGUAGE");
  std::stringstream list(language);
  std::string item;
  // LANGUAGE is a colon-separated list: "de_DE:en" gives "de-DE", "en".
  while (std::getline(list, item, ':'))
    if (auto t = tagOf(item)) out.push_back(*t);
  // LC_ALL, then LANG, is used only when LANGUAGE yields no tag.
  if (out.empty()) {
    std::string lang = envOr("LC_ALL");
    if (lang.empty()) lang = envOr("LANG");
    if (auto t = tagOf(lang)) out.push_back(*t);
  }
  return out;
}

std::string localeName() {
  std::string lang = envOr("LC_ALL");
  if (lang.empty()) lang = envOr("LANG");
  if (auto dot = lang.find_first_of(".@"); dot != std::string::npos) lang.resize(dot);
  // Unlike tagOf, this keeps the underscore, which localeRegionCode splits on.
  if (lang == "C" || lang == "POSIX") return {};
  return lang;
}

}  // namespace

ClientIdentity ClientIdentity::system() {
  ClientIdentity id;
  id.hostName = []() -> std::optional<std::string> {
    char name[256] = {};
    // Passing one byte less than the buffer keeps the zeroed last byte, so the name is always
    // terminated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    return std::string(name);
  };
  id.machineId = [] { return MacUUID::uuidForDevice(); };
  id.preferredLanguages = systemLanguages;
  id.appVersion = [] { return bundleShortVersionString(); };
  id.timezoneOffset_s = []() -> std::int64_t {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff already includes daylight saving.
    return local.tm_gmtoff;
  };
  id.now = [] { return Date::now(); };
  id.localeRegionCode = [] {
    const std::string name = localeName();
    const auto us = name.find('_');
    // "en_US" gives "US"; "en" or an unset locale gives "".
    return us == std::string::npos ? std::string() : name.substr(us + 1);
  };
  id.localeIdentifier = [] {
    const std::string name = localeName();
    return name.empty() ? std::string("en_US") : name;
  };
  return id;
}

std::shared_ptr<const ClientIdentity> ClientIdentity::current() {
  std::lock_guard lock(identityMutex);
  // Creating under the lock means concurrent first calls share one identity.
  if (!installed) installed = std::make_shared<const ClientIdentity>(system());
  return installed;
}

void ClientIdentity::install(std::shared_ptr<const ClientIdentity> identity) {
  std::lock_guard lock(identityMutex);
  // A null identity makes the next current() build system() again.
  installed = std::move(identity);
}

}  // namespace norvale::cloud
