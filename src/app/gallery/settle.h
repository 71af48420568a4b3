#pragma once
// Waiting for the windows in the gallery: the event loop (and the main queue
// bound to it) runs until `ready` holds or `limit_ms` has passed; whether it
// came true. Main thread.
#include <functional>

namespace norvale::gallery {

bool settle(const std::function<bool()>& ready, int limit_ms = 5000);

}  // namespace norvale::gallery
