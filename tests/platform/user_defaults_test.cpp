/*
 * Tests for the persisted settings store. UserDefaults keeps typed values such as bool, integer,
 * real, text, data, array and dictionary, and each getter returns only its own kind. Every change
 * rewrites a private JSON file at the given path. A new instance on the same path must read back
 * exactly what was stored. Registered defaults show through where nothing is stored but are never
 * written. Damaged files, failed writes, invalid text and concurrent writers are each checked.
 */
#include "platform/user_defaults.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "support/temp_dir.h"

namespace norvale::platform {
namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // The "conf" folder does not exist yet, so the first write is expected to create it.
  std::filesystem::path file_ = dir_.path() / "conf" / "defaults.json";
};

TEST_F(UserDefaultsTest, KindsAreKeptApart) {
  UserDefaults defaults(file_);
  defaults.set("bool", true);
  defaults.set("int", 1);
  defaults.set("real", 1.0);
  defaults.set("text", "1");
  defaults.set("data", Data{1});
  defaults.set("array", Array{1});
  defaults.set("dict", Dictionary{{"a", 1}});

  struct Row {
    const char* key;
    // One flag per getter, in the order boolean, integer, real, text, data, array, dictionary;
    // only the getter for the stored kind may return a value.
    bool b, i, r, t, d, a, m;
  };
  const Row rows[] = {
      {"bool", 1, 0, 0, 0, 0, 0, 0}, {"int", 0, 1, 0, 0, 0, 0, 0},     {"real", 0, 0, 1, 0, 0, 0, 0},
      {"text", 0, 0, 0, 1, 0, 0, 0}, {"data", 0, 0, 0, 0, 1, 0, 0},    {"array", 0, 0, 0, 0, 0, 1, 0},
      {"dict", 0, 0, 0, 0, 0, 0, 1}, {"missing", 0, 0, 0, 0, 0, 0, 0},
  };
  // Twice: as set, and as read back from the file by a new instance.
  for (int pass = 0; pass < 2; ++pass) {
    // A fresh instance is built on each pass; on pass 0 the checks use the instance that did the
    // writing, and on pass 1 they use this reader.
    UserDefaults reader(file_);
    UserDefaults& d = pass == 0 ? defaults : reader;
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.key) + (pass ? " (reloaded)" : ""));
      EXPECT_EQ(d.boolean(r.key).has_value(), r.b);
      EXPECT_EQ(d.integer(r.key).has_value(), r.i);
      EXPECT_EQ(d.real(r.key).has_value(), r.r);
      EXPECT_EQ(d.text(r.key).has_value(), r.t);
      EXPECT_EQ(d.data(r.key).has_value(), r.d);
      EXPECT_EQ(d.array(r.key).has_value(), r.a);
      EXPECT_EQ(d.dictionary(r.key).has_value(), r.m);
    }
  }
}

TEST_F(UserDefaultsTest, ValuesSurviveANewInstanceExactly) {
  // The values push the edges: both int64 limits, a repeating fraction, infinity, data with zero
  // and quote bytes, and empty data. Keys that look like internal "$" tags and an empty key are
  // included too.
  const Dictionary values = {
      {"loginTypeIsNorvaleCN", "yes"},
      {"sd_certificate_enabled", false},
      {"big", std::numeric_limits<std::int64_t>::min()},
      {"max", std::numeric_limits<std::int64_t>::max()},
      {"third", 1.0 / 3.0},
      {"whole real", 2.0},
      {"inf", std::numeric_limits<double>::infinity()},
      {"bytes", Data{0, 255, 10, '"', 0}},
      {"empty bytes", Data{}},
      {"quadScreenLocalKeyalice", Array{Dictionary{{"name", "Hall"}, {"ids", Array{"a", "b"}}}}},
      // keys that look like our tags stay plain keys
      {"$data", Dictionary{{"$data", "x"}, {"$$", 1}, {"$class", "y"}}},
      {"unicode", "caméra \xF0\x9F\x93\xB7"},
      {"", "empty key"},
  };
  {
    UserDefaults defaults(file_);
    // The writer is dropped before reading, so the second instance can only get the values from
    // the file.
    for (const auto& [k, v] : values) ASSERT_TRUE(defaults.set(k, v));
  }
  UserDefaults again(file_);
  for (const auto& [k, v] : values) EXPECT_EQ(again.object(k), v) << k;
  // 2.0 must come back as a real; if it were stored as a whole number, real() would return
  // nothing.
  EXPECT_EQ(again.real("whole real"), 2.0);  // still a real, not an integer
}

TEST_F(UserDefaultsTest, RegisteredDefaultsShowWhereNothingIsStoredAndAreNotWritten) {
  UserDefaults defaults(file_);
  defaults.registerDefaults({{"sd_certificate_enabled", true}, {"n", 1}});
  // Registering "n" again replaces 1 with 2.
  defaults.registerDefaults({{"n", 2}});  // a later registration wins
  EXPECT_EQ(defaults.boolean("sd_certificate_enabled"), true);
  EXPECT_EQ(defaults.integer("n"), 2);
  defaults.set("sd_certificate_enabled", false);
  EXPECT_EQ(defaults.boolean("sd_certificate_enabled"), false);
  // Removing the stored value lets the registered default show through again.
  defaults.remove("sd_certificate_enabled");
  EXPECT_EQ(defaults.boolean("sd_certificate_enabled"), true);
  EXPECT_EQ(defaults.text("n"), std::nullopt);  // a default keeps its kind too

  UserDefaults again(file_);
  // A fresh instance has no registrations, and nothing registered was written, so both keys are
  // absent.
  EXPECT_EQ(again.object("n"), std::nullopt);
  EXPECT_EQ(again.object("sd_certificate_enabled"), std::nullopt);
}

TEST_F(UserDefaultsTest, RewriteLeavesOneValidFileAndNoTemporaries) {
  UserDefaults defaults(file_);
  for (int i = 0; i < 20; ++i) {
    defaults.set("k" + std::to_string(i), i);
    // After each set the file on disk must already parse as an object with one entry per key set
    // so far.
    auto parsed = nlohmann::json::parse(test::fileText(file_), nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    ASSERT_EQ(parsed.size(), static_cast<std::size_t>(i + 1));
  }
  std::size_t entries = 0;
  // Only the settings file may be left in the folder, so no temporary file survives a rewrite.
  for (const auto& e : std::filesystem::directory_iterator(file_.parent_path())) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "defaults.json");
  }
  EXPECT_EQ(entries, 1u);
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // private to its owner
}

TEST_F(UserDefaultsTest, DamagedFileStartsEmptyAndIsReplacedOnTheFirstChange) {
  std::filesystem::create_directories(file_.parent_path());
  // Damaged inputs are empty text, cut-off JSON, an array, null, and an object whose tagged data
  // entry cannot be read.
  const std::vector<std::string> damaged = {"", "{", "[1,2]", "null", R"({"a": 1, "b": {"$data": "***"}})"};
  for (const auto& text : damaged) {
    std::ofstream(file_) << text;
    UserDefaults defaults(file_);
    EXPECT_EQ(defaults.object("b"), std::nullopt) << text;
    EXPECT_EQ(test::fileText(file_), text);  // left alone until a change
    defaults.set("c", 3);
    // The first change replaces the damaged file with one that a new instance can read.
    EXPECT_EQ(UserDefaults(file_).integer("c"), 3) << text;
  }
  // The readable entries of a partly bad file are kept.
  std::ofstream(file_) << R"({"a": 1, "b": {"$data": "***"}})";
  // The entry that can be read is loaded even though another entry in the same file is bad.
  EXPECT_EQ(UserDefaults(file_).integer("a"), 1);
}

TEST_F(UserDefaultsTest, FailedWriteKeepsTheChangeAndSynchronizeRetries) {
  // A file where the folder should be makes every write fail.
  auto blocked = dir_.path() / "blocker" / "defaults.json";
  // A plain file named "blocker" stands where the folder must be created, so every write fails.
  std::ofstream(dir_.path() / "blocker") << "not a folder";
  UserDefaults defaults(blocked);
  // set reports that the write failed, but the value stays in memory and can still be read.
  EXPECT_FALSE(defaults.set("a", 1));
  EXPECT_EQ(defaults.integer("a"), 1);
  EXPECT_FALSE(defaults.synchronize());
  std::filesystem::remove(dir_.path() / "blocker");
  // With the blocker gone, synchronize writes the kept change, and a new instance reads it back.
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(blocked).integer("a"), 1);
}

TEST_F(UserDefaultsTest, TextThatIsNotUtf8IsStoredWithoutFailing) {
  UserDefaults defaults(file_);
  // The byte 0xff is not valid UTF-8, yet set must still succeed.
  EXPECT_TRUE(defaults.set("bad", std::string("a\xff"
                                              "b")));
  EXPECT_TRUE(defaults.set("good", "ok"));
  UserDefaults again(file_);
  EXPECT_EQ(again.text("good"), "ok");
  // The invalid byte comes back replaced by a three-byte sequence, while "a" and "b" around it are
  // kept.
  EXPECT_EQ(again.text("bad"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  UserDefaults defaults(file_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Four threads each write 10 distinct keys into one instance, so 40 keys must survive into
      // the file.
      for (int i = 0; i < 10; ++i) defaults.set("t" + std::to_string(t) + "-" + std::to_string(i), i);
    });
  for (auto& t : threads) t.join();
  UserDefaults again(file_);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(again.integer("t" + std::to_string(t) + "-" + std::to_string(i)), i);
}

TEST(UserDefaultsStandard, LivesUnderTheConfigHome) {
  test::TempHome home;
  // The standard file sits in the "norvale" config folder under the temporary home.
  EXPECT_EQ(UserDefaults::standardPath(), home.path() / ".config" / "norvale" / "defaults.json");
}

}  // namespace
}  // namespace norvale::platform
