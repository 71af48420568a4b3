// The per-user quad-group store on a defaults file of its own: the stored
// form, what survives a restart, the order of the list, what the reader
// leaves out, and the removals, including those that come too late.
#include "ui/quad/quad_group_store.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"

namespace norvale::ui {
namespace {

using platform::Dictionary;
using platform::Value;

constexpr double T = 1'700'000'000.0;

struct StoreWorld {
  StoreWorld() { reopen(); }

  // A new defaults object over the same file: what the next run reads.
  void reopen() {
    defaults = std::make_unique<platform::UserDefaults>(folder.path() / "defaults.json");
    QuadGroupStore::Services services;
    services.defaults = defaults.get();
    services.userName = [this] { return user; };
    services.center = &center;
    services.now_s = [this] { return now; };
    store = std::make_unique<QuadGroupStore>(services);
  }
  std::optional<Dictionary> stored(const std::string& name = "ann") const {
    return defaults->dictionary("quadScreenLocalKey" + name);
  }
  std::vector<std::string> posted() { return std::exchange(notes, {}); }

  test::TempDir folder;
  platform::NotificationCenter center;
  std::vector<std::string> notes;
  platform::Subscription sub =
      center.addObserver(kShouldUpdateQuadTable, std::nullopt,
                         [this](const platform::Notification& n) { notes.push_back(n.object.value_or("")); });
  std::optional<std::string> user = "ann";
  double now = T + 0.4;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<QuadGroupStore> store;
};

TEST(QuadGroupStore, SavesTheStoredFormPerUserAndReadsItBackAfterARestart) {
  StoreWorld w;
  const std::string id = w.store->saveGroup("", "Garden", {{"CAM-A", 1}, {"CAM-B", 3}});
  EXPECT_EQ(id, "1700000000");
  EXPECT_EQ(w.posted(), std::vector<std::string>{id});
  const Dictionary expected{
      {id, Value(Dictionary{{"KRC", Value("Garden")}, {"CAM-A", Value("1")}, {"CAM-B", Value("3")}})}};
  EXPECT_EQ(w.stored(), expected);

  // Another account has a store of its own.
  w.user = "bob";
  EXPECT_TRUE(w.store->listAll().empty());
  w.store->saveGroup("", "  Porch ", {{"CAM-C", 2}});
  w.user = "ann";

  // The next run (a new build among them) finds both accounts' groups.
  w.reopen();
  w.store->resetForNewBuild("261213");
  EXPECT_EQ(w.defaults->text("261213"), "yes");
  const auto groups = w.store->listAll();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].timeStamp, id);
  EXPECT_EQ(groups[0].groupName, "Garden");
  EXPECT_EQ(groups[0].cameraList, (std::vector<singleCameraModel>{{"CAM-A", 1}, {"CAM-B", 3}}));
  EXPECT_EQ(w.stored(), expected);
  w.user = "bob";
  ASSERT_EQ(w.store->listAll().size(), 1u);
  EXPECT_EQ(w.store->listAll()[0].groupName, "  Porch ");  // as typed
}

TEST(QuadGroupStore, NewIdsAreSecondsAndStayUniqueWithinOneSecond) {
  StoreWorld w;
  w.now = T + 0.6;
  const std::string first = w.store->saveGroup("", "One", {{"A", 1}});
  const std::string second = w.store->saveGroup("", "Two", {{"B", 1}});
  const std::string third = w.store->saveGroup("", "Three", {{"C", 1}});
  EXPECT_EQ(first, "1700000001");
  EXPECT_EQ(second, "1700000002");
  EXPECT_EQ(third, "1700000003");
  EXPECT_EQ(w.store->listAll().size(), 3u);

  // Saving an edited group keeps its id and replaces the entry whole.
  EXPECT_EQ(w.store->saveGroup(first, "Uno", {{"D", 4}}), first);
  const auto group = w.store->readGroup(first);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->groupName, "Uno");
  EXPECT_EQ(group->cameraList, (std::vector<singleCameraModel>{{"D", 4}}));
}

TEST(QuadGroupStore, ListsByIdAsTextAndLeavesOutWhatNoTileCanShow) {
  StoreWorld w;
  w.defaults->set("quadScreenLocalKeyann",
                  Value(Dictionary{
                      {"99", Value(Dictionary{{"KRC", Value("old")}, {"A", Value("1")}})},
                      {"100", Value(Dictionary{{"KRC", Value("new")},
                                               {"ZERO", Value("0")},
                                               {"FIVE", Value("5")},
                                               {"MINUS", Value("-1")},
                                               {"WORD", Value("two")},
                                               {"NUMBER", Value(std::int64_t{2})},
                                               {"B", Value("4")},
                                               {"C", Value("4")}})},
                      {"1700000000", Value("not a group")},
                  }));
  const auto groups = w.store->listAll();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].timeStamp, "100");  // text order: "100" < "99"
  EXPECT_EQ(groups[1].timeStamp, "99");
  // Only B keeps its tile; C would share it and every other value names none.
  EXPECT_EQ(groups[0].cameraList, (std::vector<singleCameraModel>{{"B", 4}}));
  EXPECT_EQ(w.store->readGroup("100")->cameraList, groups[0].cameraList);
  EXPECT_FALSE(w.store->readGroup("1700000000"));
  EXPECT_FALSE(w.store->readGroup("missing"));
}

TEST(QuadGroupStore, RemovesCamerasAndGroupsAndNothingThatIsGoneAlready) {
  StoreWorld w;
  const std::string id = w.store->saveGroup("", "Yard", {{"A", 1}, {"B", 2}, {"C", 3}});
  const std::string other = w.store->saveGroup("", "Hall", {{"A", 4}});
  w.posted();

  EXPECT_EQ(w.store->removeCamera(id, "B"), QuadGroupStore::Removal::camera);
  EXPECT_EQ(w.posted(), std::vector<std::string>{id});
  EXPECT_EQ(w.store->readGroup(id)->cameraList, (std::vector<singleCameraModel>{{"A", 1}, {"C", 3}}));

  // A camera no longer in the group, and the name entry, are not removed.
  EXPECT_EQ(w.store->removeCamera(id, "B"), QuadGroupStore::Removal::none);
  EXPECT_EQ(w.store->removeCamera(id, "KRC"), QuadGroupStore::Removal::none);
  EXPECT_TRUE(w.posted().empty());

  EXPECT_EQ(w.store->removeCamera(other, "A"), QuadGroupStore::Removal::group);
  EXPECT_EQ(w.posted(), std::vector<std::string>{kquadDeletedNotificationName});
  EXPECT_FALSE(w.store->readGroup(other));

  // The group removed elsewhere while a removal was being confirmed: the
  // late removal writes nothing back and announces nothing.
  w.store->removeGroup(id);
  const auto before = w.stored();
  EXPECT_EQ(w.store->removeCamera(id, "A"), QuadGroupStore::Removal::none);
  EXPECT_EQ(w.stored(), before);
  EXPECT_TRUE(w.store->listAll().empty());
  EXPECT_TRUE(w.posted().empty());
}

TEST(QuadGroupStore, WithoutAnAccountReadsNothingAndWritesNothing) {
  StoreWorld w;
  w.user.reset();
  w.store->makeSureExists();
  w.store->saveGroup("", "Nobody's", {{"A", 1}});
  EXPECT_TRUE(w.store->listAll().empty());
  EXPECT_TRUE(w.posted().empty());
  w.user = "ann";
  EXPECT_FALSE(w.stored());
  w.store->makeSureExists();
  EXPECT_EQ(w.stored(), Dictionary{});
}

}  // namespace
}  // namespace norvale::ui
