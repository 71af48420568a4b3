#pragma once
// Request descriptions: one small value per cloud call naming the service's
// base URL (host), the operation path, the method, the JSON body (parameter)
// and the URL query, bound at compile time to the record type the reply's
// "result" decodes into (Response).
//
// Two kinds:
// - computed host (SDCNetRequest, UACNetRequest, EMCPortalNetRequest,
//   StorePortalNetRequest, CapNetRequest): host() reads the service's base
//   URL from a NetAPI (NetAPI::shared() unless one is given) at the moment of
//   reading, and setHost() writes it back there, so every later request of
//   that service goes to the new host;
// - stored host (DeviceNetRequest, EMCNetRequest, CloudStorNetRequest,
//   DiagnoseNetRequest, DynamicUrlNetRequest, MemoryCardNetRequest): the host given at
//   construction, private to each copy.
// Constructors store their arguments unchanged (no trimming or checking).
// host has no trailing "/", path no leading "/" (the HTTP client joins them
// with "/", and adds none for an empty path).
//
// Descriptions are plain values without locks; a computed host goes through
// NetAPI's lock. The NetAPI given to a computed-host description must
// outlive it.

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cloud/json_mapping.h"
#include "cloud/net_api.h"
#include "cloud/net_http_method.h"
#include "cloud/result_model.h"
#include "foundation/device_type_source.h"

namespace norvale::cloud {

// URL query pairs; empty means no query.
using QueryItems = std::map<std::string, std::string>;

// The interface every description implements; the HTTP client, the signing
// adapter and the gate read a description through it.
class NetRequest {
 public:
  virtual ~NetRequest() = default;
  virtual std::string host() const = 0;
  virtual void setHost(std::string host) = 0;
  virtual const std::string& path() const = 0;
  virtual NetHTTPMethod method() const = 0;
  // The JSON body; none means no body is sent.
  virtual const std::optional<OrderedJson>& parameter() const = 0;
  virtual const QueryItems& query() const = 0;
  // Whether the sender signs it with the account's tokens: every cloud
  // service, but never a camera's own service, which is outside the cloud
  // and often plain http.
  virtual bool signedForAccount() const { return true; }
  // Whether the host is whatever address a caller gave (a probe), rather
  // than a service's: such a request speaks for the session only when it
  // goes to a cloud host.
  virtual bool anyHost() const { return false; }

 protected:
  NetRequest() = default;
  NetRequest(const NetRequest&) = default;
  NetRequest& operator=(const NetRequest&) = default;
};

// A description type bound to its reply record type.
template <class T>
concept NetRequestType =
    std::derived_from<T, NetRequest> && std::derived_from<typename T::Response, ResultModel>;

// The fields every description stores besides its host.
class NetRequestFields : public NetRequest {
 public:
  const std::string& path() const override { return path_; }
  NetHTTPMethod method() const override { return method_; }
  const std::optional<OrderedJson>& parameter() const override { return parameter_; }
  const QueryItems& query() const override { return query_; }

  void setPath(std::string path) { path_ = std::move(path); }
  void setMethod(NetHTTPMethod method) { method_ = method; }
  void setParameter(std::optional<OrderedJson> parameter) { parameter_ = std::move(parameter); }
  void setQuery(QueryItems query) { query_ = std::move(query); }

 protected:
  NetRequestFields(std::string path, std::optional<OrderedJson> parameter, QueryItems query,
                   NetHTTPMethod method)
      : path_(std::move(path)), method_(method), parameter_(std::move(parameter)), query_(std::move(query)) {}

 private:
  std::string path_;
  NetHTTPMethod method_;
  std::optional<OrderedJson> parameter_;
  QueryItems query_;
};

// Computed-host kind: the host lives in NetAPI under `Service`.
template <class R, ServiceHost Service>
class ServiceNetRequest final : public NetRequestFields {
  static_assert(std::derived_from<R, ResultModel>, "the reply record type derives from ResultModel");

 public:
  using Response = R;

  ServiceNetRequest(std::string path, OrderedJson parameter, QueryItems query = {},
                    NetHTTPMethod method = NetHTTPMethod::post)
      : ServiceNetRequest(NetAPI::shared(), std::move(path), std::move(parameter), std::move(query), method) {
  }
  ServiceNetRequest(NetAPI& api, std::string path, OrderedJson parameter, QueryItems query = {},
                    NetHTTPMethod method = NetHTTPMethod::post)
      : NetRequestFields(std::move(path), std::move(parameter), std::move(query), method), api_(&api) {}

  std::string host() const override { return api_->host(Service); }
  void setHost(std::string host) override { api_->setHost(Service, std::move(host)); }

 private:
  NetAPI* api_;
};

// The kinds of stored-host descriptions; each is its own type.
enum class StoredHostKind { device, emc, cloudStor, dynamicUrl, memoryCard };

// Stored-host kind: the host is the caller's.
template <class R, StoredHostKind Kind>
class HostNetRequest final : public NetRequestFields {
  static_assert(std::derived_from<R, ResultModel>, "the reply record type derives from ResultModel");

 public:
  using Response = R;

  HostNetRequest(std::string host, std::string path, OrderedJson parameter, QueryItems query = {},
                 NetHTTPMethod method = NetHTTPMethod::post)
      : NetRequestFields(std::move(path), std::move(parameter), std::move(query), method),
        host_(std::move(host)) {}

  std::string host() const override { return host_; }
  void setHost(std::string host) override { host_ = std::move(host); }
  bool signedForAccount() const override { return Kind != StoredHostKind::memoryCard; }

 private:
  std::string host_;
};

// The network-diagnosis probe: a whole URL as host, usually an empty path, no body, GET.
template <class R>
class DiagnoseNetRequest final : public NetRequestFields {
  static_assert(std::derived_from<R, ResultModel>, "the reply record type derives from ResultModel");

 public:
  using Response = R;

  DiagnoseNetRequest(std::string host, std::string path, QueryItems query = {},
                     NetHTTPMethod method = NetHTTPMethod::get)
      : NetRequestFields(std::move(path), std::nullopt, std::move(query), method), host_(std::move(host)) {}

  std::string host() const override { return host_; }
  void setHost(std::string host) override { host_ = std::move(host); }
  bool anyHost() const override { return true; }

 private:
  std::string host_;
};

template <class R>
using SDCNetRequest = ServiceNetRequest<R, ServiceHost::sdc>;
template <class R>
using UACNetRequest = ServiceNetRequest<R, ServiceHost::uac>;
template <class R>
using EMCPortalNetRequest = ServiceNetRequest<R, ServiceHost::emcPortal>;
template <class R>
using StorePortalNetRequest = ServiceNetRequest<R, ServiceHost::storePortal>;
template <class R>
using CapNetRequest = ServiceNetRequest<R, ServiceHost::cap>;

template <class R>
using DeviceNetRequest = HostNetRequest<R, StoredHostKind::device>;
template <class R>
using EMCNetRequest = HostNetRequest<R, StoredHostKind::emc>;
template <class R>
using CloudStorNetRequest = HostNetRequest<R, StoredHostKind::cloudStor>;
template <class R>
using DynamicUrlNetRequest = HostNetRequest<R, StoredHostKind::dynamicUrl>;
// A camera's memory-card service at the address the camera reports.
template <class R>
using MemoryCardNetRequest = HostNetRequest<R, StoredHostKind::memoryCard>;

// Device-type path rewrite for per-camera operations: for device types 5 and
// 6 (the doorbells) every "/" of the path becomes "/<type>/"
// ("v1/alarms-list" -> "v1/5/alarms-list"); any other type, or none, leaves
// the path unchanged.
std::string adaptPathForDeviceType(std::string_view path, std::optional<int> deviceTypeRaw);

// How the path rewrite learns a device's type: the device list installs its
// DeviceTypeSource here (the same object it gives CameraUtils). Until then,
// and after null is installed, every device has no type.
void setPathDeviceTypeSource(std::shared_ptr<const DeviceTypeSource> source);

// adaptPathForDeviceType with the installed source's type for `deviceId`
// (BaseNetManager::apiAdapter).
std::string apiAdapterPath(std::string_view deviceId, std::string_view path);

}  // namespace norvale::cloud
