// The time-zone list kept as a keyed archive: written and read back whole,
// display texts included, and read defensively from archives of other shapes.
#include <gtest/gtest.h>

#include "cloud/json_mapping.h"
#include "cloud/timezone_list_model.h"
#include "platform/keyed_archive.h"

namespace norvale::cloud {
namespace {

using platform::Value;

TimezoneListModel sampleList() {
  auto list = recordFromJson<TimezoneListModel>(
      Json{{"version", "7"},
           {"timeZones",
            {{{"tzGmt", "GMT+08:00"},
              {"tzName", "Asia/Shanghai"},
              {"tzUtc", "UTC+8"},
              {"tzValue", "480"},
              {"en", "Beijing"},
              {"zh", "北京"},
              {"fr", "Pékin"},
              {"de", "Peking"},
              {"es", "Pekín"},
              {"pt", "Pequim"},
              {"jp", "北京"},
              {"it", "Pechino"},
              {"ko", "베이징"},
              {"tr", "Pekin"}},
             {{"tzGmt", "GMT-05:00"},
              {"tzName", "America/New_York"},
              {"tzString", "EST5EDT"},
              {"en", "New York"}}}},
           {"tzDistricts",
            {{{"tzName", "Europe/Berlin"}, {"tzUtc", "UTC+1"}, {"de", "Berlin"}, {"tr", "Berlin"}}}}});
  EXPECT_TRUE(list);
  return list.value_or(TimezoneListModel{});
}

TEST(TimezoneArchive, ListRoundTripsWithEveryText) {
  const TimezoneListModel list = sampleList();
  const platform::Data bytes = platform::archivedDataWithRootObject(list);
  const auto back = platform::unarchiveObjectWithData<TimezoneListModel>(bytes);
  ASSERT_TRUE(back);
  // Written back by the mapping, the restored list is the list: the zones'
  // display texts survive, and absent fields stay absent.
  EXPECT_EQ(recordToJson(*back), recordToJson(list));
  ASSERT_TRUE(back->timeZones);
  EXPECT_EQ((*back->timeZones)[0].jp, "北京");
  EXPECT_EQ((*back->timeZones)[0].ko, "베이징");
  EXPECT_FALSE((*back->timeZones)[0].tzString);
  EXPECT_EQ((*back->timeZones)[1].en, "New York");
  EXPECT_FALSE((*back->timeZones)[1].zh);

  // An archive of another class is not a list.
  EXPECT_FALSE(platform::unarchiveObjectWithData<TimezoneModel>(bytes));

  TimezoneListModel bare;
  bare.version = "1";
  const auto bareBack =
      platform::unarchiveObjectWithData<TimezoneListModel>(platform::archivedDataWithRootObject(bare));
  ASSERT_TRUE(bareBack);
  EXPECT_EQ(bareBack->version, "1");
  EXPECT_FALSE(bareBack->timeZones);  // absent, not empty
  EXPECT_FALSE(bareBack->tzDistricts);
}

TEST(TimezoneArchive, ValuesOfAnotherKindOrClassLeaveFieldsAbsent) {
  const TimezoneListModel list = sampleList();
  const TZDistrictModel district = list.tzDistricts->front();

  platform::KeyedArchiver coder{"TimezoneListModel"};
  coder.encode("version", Value(std::int64_t{7}));
  coder.encode("timeZones", Value(platform::Array{Value(platform::archiveObject(list.timeZones->front())),
                                                  Value(platform::archiveObject(district))}));
  coder.encode("tzDistricts", Value(platform::Array{Value(platform::archiveObject(district))}));
  const auto back = platform::unarchiveObjectWithData<TimezoneListModel>(coder.archivedData());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->version);
  EXPECT_FALSE(back->timeZones);  // one district among the zones spoils the whole list
  ASSERT_TRUE(back->tzDistricts);
  EXPECT_EQ(recordToJson(back->tzDistricts->front()), recordToJson(district));

  platform::KeyedArchiver zone{"TimezoneModel"};
  zone.encode("tzName", Value(std::string("Asia/Tokyo")));
  zone.encode("tzValue", Value(std::int64_t{540}));
  zone.encode("en", Value(platform::Array{}));
  const auto z = platform::unarchiveObjectWithData<TimezoneModel>(zone.archivedData());
  ASSERT_TRUE(z);
  EXPECT_EQ(z->tzName, "Asia/Tokyo");
  EXPECT_FALSE(z->tzValue);
  EXPECT_FALSE(z->en);
}

}  // namespace
}  // namespace norvale::cloud
