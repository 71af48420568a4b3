#pragma once
// Fixture files of the device tests and a reply reader over them.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::devices::testing {

inline cloud::Json fixtureJson(const std::string& name) {
  std::ifstream in(std::string(NORVALE_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  auto j = cloud::Json::parse(text.str(), nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << name;
  return j;
}

// The fixture's reply decoded through the envelope as R.
template <class R>
std::shared_ptr<R> fixtureRecord(const std::string& name) {
  auto reply = cloud::parse<R>(fixtureJson(name));
  EXPECT_TRUE(reply.ok()) << name;
  return reply.record;
}

}  // namespace norvale::devices::testing
