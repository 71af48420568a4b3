#pragma once
// Device summaries from a data centre ("v1/dev-config"): the base URLs of the
// services that serve each device, and for a gateway the address sets of its
// child kinds under keys "<type>.<field>" ("6.appGatewayUrl").
//
// Plain values filled by the field mapping; keys are the field names. A
// summary is filed on its device's record as std::shared_ptr<const ...> and
// replaced whole, so readers on any thread see one summary or the other.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "foundation/product_catalog.h"

namespace norvale::devices {

using cloud::field;

// One flat address set: a gateway's set for one child kind, or the "config"
// object of a device's general-data context.
struct SubDevConfigsModel : cloud::ResultModel {
  std::optional<std::string> appCloudStorUrl, appEmcUrl, appGatewayUrl, devCloudStorUrl, devEmcUrl,
      devGatewayUrl, sdcName, region, country, continent;
  static constexpr auto fields() {
    using M = SubDevConfigsModel;
    return std::make_tuple(field("appCloudStorUrl", &M::appCloudStorUrl), field("appEmcUrl", &M::appEmcUrl),
                           field("appGatewayUrl", &M::appGatewayUrl),
                           field("devCloudStorUrl", &M::devCloudStorUrl), field("devEmcUrl", &M::devEmcUrl),
                           field("devGatewayUrl", &M::devGatewayUrl), field("sdcName", &M::sdcName),
                           field("region", &M::region), field("country", &M::country),
                           field("continent", &M::continent));
  }
};

struct CameraSummaryModel : cloud::ResultModel {
  std::optional<std::string> devGatewayUrl;
  std::optional<std::string> deviceId;
  std::optional<std::string> gatewayUrl;  // host of every device-gateway call
  std::optional<std::string> tunnelUrl;
  std::optional<std::string> cloudStorUrl;
  std::optional<std::string> devCloudStorUrl;
  std::optional<std::string> devEmcUrl;
  std::optional<std::string> emcUrl;
  std::optional<std::string> stunServers;      // one text, never split
  std::optional<std::string> appKeepAliveUrl;  // host of the battery wake-up
  std::optional<std::map<std::string, std::string>> subDevConfigs;

  static constexpr auto fields() {
    using M = CameraSummaryModel;
    return std::make_tuple(
        field("devGatewayUrl", &M::devGatewayUrl), field("deviceId", &M::deviceId),
        field("gatewayUrl", &M::gatewayUrl), field("tunnelUrl", &M::tunnelUrl),
        field("cloudStorUrl", &M::cloudStorUrl), field("devCloudStorUrl", &M::devCloudStorUrl),
        field("devEmcUrl", &M::devEmcUrl), field("emcUrl", &M::emcUrl), field("stunServers", &M::stunServers),
        field("appKeepAliveUrl", &M::appKeepAliveUrl), field("subDevConfigs", &M::subDevConfigs));
  }

  // The address set the gateway lists for children of `childType`: the keys
  // that begin with "<type>." stripped of that prefix; keys of other kinds
  // fill nothing.
  SubDevConfigsModel subDevConfigsFor(DeviceModeType childType) const;
};

struct CamerasSummaryModel : cloud::ResultModel {
  std::optional<std::vector<CameraSummaryModel>> devices;
  static constexpr auto fields() { return std::make_tuple(field("devices", &CamerasSummaryModel::devices)); }
};

}  // namespace norvale::devices
