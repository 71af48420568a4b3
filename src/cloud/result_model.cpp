#include "cloud/result_model.h"

namespace norvale::cloud {

BodyJson readReplyBody(std::string_view body, long httpStatus) {
  try {
    return {Json::parse(body), std::nullopt};
  } catch (const Json::exception& e) {  // parse_error, and out_of_range for numbers past a double
    return {std::nullopt,
            ErrorModel(httpStatus,
                       std::string("The data couldn't be read because it isn't in the correct format. (") +
                           e.what() + ")")};
  }
}

}  // namespace norvale::cloud
