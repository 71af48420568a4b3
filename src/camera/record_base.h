#pragma once
// What every camera record is built from: the cloud record base and its one
// field mapping (cloud/json_mapping.h). Records are plain values filled by
// name; a sub-record that readers share is held as Shared<T>, so a reader that
// takes it keeps exactly what the holder had.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::camera {

using cloud::field;
using cloud::Json;
using cloud::ResultModel;

template <class T>
using Shared = std::shared_ptr<const T>;

using Text = std::optional<std::string>;
using Texts = std::optional<std::vector<std::string>>;

}  // namespace norvale::camera
