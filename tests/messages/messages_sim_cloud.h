#pragma once
// The simulated cloud on loopback with a signed-in session and a sender of
// its own installed as the one sender, as the messages tests share it.
#include <string>

#include <gtest/gtest.h>

#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"

namespace norvale::messages::testing {

class MessagesSimCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    cloud::NetManager::setCurrent(&sender_);
  }
  void TearDown() override { cloud::NetManager::setCurrent(nullptr); }

  // "<scheme>://<host>:<port><rest>" on the simulated cloud's port.
  std::string at(const std::string& host, const std::string& rest, const char* scheme = "https") const {
    return std::string(scheme) + "://" + host + ":" + std::to_string(world_.port) + rest;
  }
  // The request the simulated cloud received last.
  simcloud::Recorded last() const {
    auto all = world_.cloud->requests();
    EXPECT_FALSE(all.empty());
    return all.empty() ? simcloud::Recorded{} : all.back();
  }

  cloudtest::CloudWorld world_;
  cloud::NetManager sender_{world_.sessionConfig(), *world_.api, "cloud.test"};
};

}  // namespace norvale::messages::testing
