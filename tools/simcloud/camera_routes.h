#pragma once
// Plain cameras as the simulated cloud serves them to every account: the
// device list ("v3/device-list"), the data centre's summaries
// ("v1/dev-config", naming the P2P servers and the gateway) and the device
// gateway's settings records ("v1/fetch-infos": online, with the access key
// and the private live stream). The gateway's requests go to "/api/g0" on
// this server, mounted as a service under "/api".
#include <string>
#include <vector>

#include "simcloud/sim_cloud.h"

namespace norvale::simcloud {

struct PlainCamera {
  std::string id;
  std::string accessKey;
  std::string servers;  // P2P server list, "host1,host2,host3"
};

// `origin` is "https://<host>:<port>" of this server under the cloud's domain.
void serveCameras(SimCloud& cloud, const std::vector<PlainCamera>& cameras, const std::string& origin);

}  // namespace norvale::simcloud
