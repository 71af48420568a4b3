#pragma once
// A generated account of N devices of mixed kinds for the simulated cloud,
// and the routes that serve it: the device list, the data centre's
// summaries and, per gateway, settings, live tokens, pan-tilt and wake-up.
// Gateways are told apart by a path prefix ("/api/g<k>/v1/..."), so one
// server stands in for many of them.
//
// Kinds repeat in blocks of eight ids: own camera, valid share, revoked
// share, battery 4, battery 5, base station (8) and its two children (3, 6).
// Threads: handlers run on the server's threads and only read the account.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simcloud/sim_cloud.h"

namespace norvale::simcloud {

struct DeviceAccount {
  std::vector<std::string> ids;  // list order
  std::vector<int> types;        // the device type of each id
  std::vector<bool> revoked;     // shares taken back
  nlohmann::json list;           // the device-list "result"
  int gateways = 4;              // distinct gateway prefixes
  std::string gatewayBase;       // "https://gw.cloud.test:<port>/api"

  // The gateway address of a device ("<gatewayBase>/g<k>").
  std::string gatewayOf(const std::string& id) const;
};

// `cameras` ids; device gateways are addressed under `gatewayBase`.
DeviceAccount makeDeviceAccount(int cameras, std::string gatewayBase, int gateways = 4);

// Routes for the account: `listPath` (e.g. "/api/v3/device-list") and
// `devConfigPath` (e.g. "/api/v1/dev-config"), and the per-gateway routes
// under the path of each gateway address.
void serveDeviceAccount(SimCloud& cloud, const DeviceAccount& account, const std::string& listPath,
                        const std::string& devConfigPath);

}  // namespace norvale::simcloud
