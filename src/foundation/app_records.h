#pragma once
// Records of higher layers that the app-wide state holds by shared reference
// without reading them. Each is defined by the layer that decodes it; here
// they are only named, so that foundation never depends upward.
namespace norvale::cloud {
struct StartUpModel;  // the start-up configuration reply
}  // namespace norvale::cloud

namespace norvale::store {
struct OrdersModel;      // the store portal's order list
struct CloudPlansModel;  // the store portal's plan list
}  // namespace norvale::store

namespace norvale::messages {
struct ApnsModel;  // a push-notification payload
}  // namespace norvale::messages
