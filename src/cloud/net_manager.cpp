/*
 * Implements the cloud sender's non-template parts: choosing the sender in use, ending the
 * session, moving a request to its "-acc." host, deciding whether a request speaks for the
 * session, and finishing error replies. The header's gatedSend calls these in order. It calls
 * speaksForSession before sending and switchToAccHost on a cancelled reply, then handleReplyError
 * before the caller's completion.
 */
#include "cloud/net_manager.h"

#include <atomic>

#include "cloud/cloud_config.h"
#include "cloud/cloud_operations.h"
#include "cloud/cloud_session.h"
#include "cloud/session_defaults.h"
#include "foundation/dlog.h"
#include "foundation/localization.h"

namespace norvale::cloud {

// An empty `from` returns the text unchanged, since find would match at every position without
// advancing. Searching resumes after each match in the original text, so a `to` containing `from`
// is not rescanned. For example, ("a.c.com", ".c.com", "-acc.c.com") gives "a-acc.c.com".
std::string replacingOccurrences(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

NetManager& NetManager::shared() {
  // A function-local static is initialised once, even under concurrent first calls. The object is
  // heap-allocated and never deleted, so it has no destructor at exit.
  static NetManager* instance =
      new NetManager(defaultSessionConfig(), NetAPI::shared(), CloudConfig::current().domain);
  return *instance;
}

namespace {
// Null means none is installed and current() falls back to shared().
std::atomic<NetManager*> installedSender{nullptr};
}

NetManager& NetManager::current() {
  // Loaded on each call, so a setCurrent takes effect for the next lookup.
  if (NetManager* installed = installedSender.load()) return *installed;
  return shared();
}

void NetManager::setCurrent(NetManager* sender) { installedSender.store(sender); }

// requestRetrier_ gets a callback to this sender's logout. With domain "c.com", zqcNet_ is
// ".c.com" and aacZqcNet_ is "-acc.c.com".
NetManager::NetManager(HttpSessionConfig config, NetAPI& api, std::string cloudDomain)
    : AFNetClient(config),
      api_(api),
      requestRetrier_(config, api, [this] { logout(); }),
      aacZqcNet_("-acc." + cloudDomain),
      zqcNet_("." + cloudDomain) {}

NetManager::~NetManager() = default;

void NetManager::logout() {
  currentCloudSession()->doLogout();
  DLog("setupLoginViewController", __FILE__, "logout()", __LINE__);
}

bool NetManager::switchToAccHost(NetRequest& request) const {
  const std::string host = request.host();
  // aacZqcNet_ itself contains zqcNet_, so a host already switched is refused first. This limits
  // each request to one switch and therefore one resend.
  if (host.find(aacZqcNet_) != std::string::npos || host.find(zqcNet_) == std::string::npos) return false;
  request.setHost(replacingOccurrences(host, zqcNet_, aacZqcNet_));
  return true;
}

namespace {

// Only ASCII letters are changed.
std::string lowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The host of an https address, lower case, without user part, port or
// trailing dot; none for any other scheme or an address literal in brackets.
std::optional<std::string> httpsHost(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size() || lowercased(url.substr(0, scheme.size())) != scheme) return std::nullopt;
  std::string_view authority = url.substr(scheme.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last '@' ends any user part.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) return std::nullopt;
  // Drops a port.
  authority = authority.substr(0, authority.find(':'));
  if (authority.ends_with('.')) authority.remove_suffix(1);
  if (authority.empty()) return std::nullopt;
  return lowercased(authority);
}

}  // namespace

bool NetManager::speaksForSession(const NetRequest& request) const {
  // A camera's own service is outside the cloud: no token, and its codes end nothing.
  if (!request.signedForAccount()) return false;
  // A signed request with a service host always speaks for the session; only probes are checked
  // further.
  if (!request.anyHost()) return true;
  const auto host = httpsHost(request.host());
  if (!host) return false;
  // For domain "c.com", the host "c.com" matches exactly and "api.c.com" matches by suffix, but
  // "xc.com" does not match.
  const std::string dotDomain = lowercased(zqcNet_);  // "." + the cloud domain
  // With an empty cloud domain, no probe speaks for the session.
  if (dotDomain.size() < 2) return false;
  return *host == std::string_view(dotDomain).substr(1) || host->ends_with(dotDomain);
}

void NetManager::handleReplyError(const NetRequest& request, std::optional<ErrorModel>& error,
                                  bool forSession) {
  if (!error) return;
  // The session ends only for a request that speaks for it; the error still reaches the caller.
  if (error->eCode == LogoutCode && forSession) logout();
  if (error->eCode == kErrorCancelled) error->eMessage = CameraLocalizedString("login_network_error_proxy");
  // Exact path match, unlike the substring tests below; the proxy text above still applies.
  if (request.path() == AccountActiveApi) return;
  std::string tag;
  // The first matching path wins; no match leaves the tag empty.
  if (request.path().find(DeviceListApi) != std::string::npos)
    tag = "4";
  else if (request.path().find(DevConfigApi) != std::string::npos)
    tag = "5";
  else if (request.path().find(FetchInfosApi) != std::string::npos)
    tag = "6";
  // For a device-list error with code 500 this appends " (4500)"; with no tag it appends " (500)".
  error->eMessage += " (" + tag + std::to_string(error->eCode) + ")";
}

}  // namespace norvale::cloud
