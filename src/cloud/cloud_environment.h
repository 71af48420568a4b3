#pragma once
// What the cloud records and NetAPI read and write outside this layer: the
// user defaults (region switch, certificate-check switch, per-user flags,
// settings registration), the session store's user name and account region,
// and the held start-up record. Higher layers (the session store, the
// app-wide state) provide them; this layer only asks.
//
// NetAPI::shared() takes the installed environment when it is created: the
// StandardCloudEnvironment over the platform's stores, unless the app or a
// tool installs another (MemoryCloudEnvironment for tests) before. Implementations are
// called on the thread that uses NetAPI (the main thread in the app) and
// must be safe to call from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/json_mapping.h"
#include "foundation/session_info.h"

namespace norvale::platform {
class UserDefaults;
}

namespace norvale::cloud {

struct StartUpModel;

// The user-defaults key of the region switch; "yes" marks a China-region sign-in.
inline constexpr const char* kRegionSwitchKey = "loginTypeIsNorvaleCN";
// The user-defaults key of the certificate-check switch.
inline constexpr const char* kCertificateCheckKey = "sd_certificate_enabled";

class CloudEnvironment {
 public:
  virtual ~CloudEnvironment() = default;

  // The region switch when it is stored as text; none when absent or of another kind.
  virtual std::optional<std::string> regionSwitch() const = 0;
  // The signed-in user name (the session store's "login_username"), none when nobody is.
  virtual std::optional<std::string> currentUsername() const = 0;
  // A Boolean user default; false when absent or of another kind.
  virtual bool boolValue(const std::string& key) const = 0;
  // Stores a Boolean user default and flushes the store to disk.
  virtual void setBoolValue(const std::string& key, bool value) = 0;
  // Whether the user defaults give any value under `key`, registered defaults included.
  virtual bool hasValue(const std::string& key) const = 0;
  // Registers `defaults` (a JSON object) as the registration defaults and flushes.
  virtual void registerDefaults(const Json& defaults) = 0;
  // The region code of the stored sign-in record ("ident"."region"); none
  // when no record is stored or it carries none.
  virtual std::optional<std::string> accountRegion() const = 0;
  // The start-up record the app holds now; none before the first reply.
  virtual std::shared_ptr<const StartUpModel> heldStartUp() const = 0;
};

// Keeps everything in memory; the stand-in until the app installs its own,
// and the fake of the tests.
class MemoryCloudEnvironment final : public CloudEnvironment {
 public:
  std::optional<std::string> regionSwitch() const override;
  std::optional<std::string> currentUsername() const override;
  bool boolValue(const std::string& key) const override;
  void setBoolValue(const std::string& key, bool value) override;
  bool hasValue(const std::string& key) const override;
  void registerDefaults(const Json& defaults) override;
  std::optional<std::string> accountRegion() const override;
  std::shared_ptr<const StartUpModel> heldStartUp() const override;

  // Test and set-up controls.
  void setRegionSwitch(std::optional<std::string> value);
  void setCurrentUsername(std::optional<std::string> name);
  void setAccountRegion(std::optional<std::string> region);
  void setValue(const std::string& key, Json value);
  std::optional<Json> value(const std::string& key) const;  // stored, then registered
  Json registered() const;
  int flushCount() const;
  void setHeldStartUp(std::shared_ptr<const StartUpModel> model);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Json> values_;
  Json registered_ = Json::object();
  std::optional<std::string> username_;
  std::optional<std::string> region_;
  std::shared_ptr<const StartUpModel> startUp_;
  int flushes_ = 0;
};

// The application's environment: the user defaults of `defaults` (the
// platform's standard store unless given), the session store through the
// installed SessionInfo (nobody signed in until one is installed), and the
// app-wide state's start-up record.
class StandardCloudEnvironment final : public CloudEnvironment {
 public:
  StandardCloudEnvironment();
  explicit StandardCloudEnvironment(platform::UserDefaults& defaults);

  std::optional<std::string> regionSwitch() const override;
  std::optional<std::string> currentUsername() const override;
  bool boolValue(const std::string& key) const override;
  void setBoolValue(const std::string& key, bool value) override;
  bool hasValue(const std::string& key) const override;
  void registerDefaults(const Json& defaults) override;
  std::optional<std::string> accountRegion() const override;
  std::shared_ptr<const StartUpModel> heldStartUp() const override;

  // The session store installs itself here (as it does with AppUtils).
  void setSessionInfo(std::shared_ptr<const SessionInfo> session);

 private:
  std::shared_ptr<const SessionInfo> session() const;

  platform::UserDefaults& defaults_;
  mutable std::mutex mutex_;
  std::shared_ptr<const SessionInfo> session_;
};

// The installed environment (a StandardCloudEnvironment until another is installed).
std::shared_ptr<CloudEnvironment> cloudEnvironment();
// Installs the environment that NetAPI::shared() is created with.
void installCloudEnvironment(std::shared_ptr<CloudEnvironment> environment);

}  // namespace norvale::cloud
