/*
 * Reads and writes the quad groups kept in the user defaults for the signed-in account. Every read
 * takes the account's dictionary whole and converts each entry through groupFromEntry, which drops
 * what cannot be a group or a tile. Every change edits a copy, writes it back under the same key
 * and synchronizes. saveGroup and removeCamera then post kShouldUpdateQuadTable so that lists can
 * reload. The defaults, account name, notification centre and clock come from Services, and the
 * application's own fill any empty member.
 */
#include "ui/quad/quad_group_store.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "account/login.h"
#include "foundation/dlog.h"
#include "foundation/string_helpers.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace norvale::ui {
namespace {

using platform::Dictionary;
using platform::Value;

// Any key of exactly three characters is taken as the name entry, kQuadGroupNameKey among them.
bool isNameKey(const std::string& key) { return key.size() == 3; }

// Whole seconds as text with no decimal part: 101.0 gives "101".
std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", seconds);
  return text;
}

// The group entry as the lists use it, or none when it is no dictionary.
std::optional<QuadTableModel> groupFromEntry(const std::string& id, const Value& value) {
  const auto* entry = value.getIf<Dictionary>();
  if (!entry) return std::nullopt;
  QuadTableModel group;
  group.timeStamp = id;
  // Tiles already claimed in this entry; the dictionary's key order decides which of two cameras
  // on one tile stays.
  std::array<bool, kQuadTileCount> taken{};
  for (const auto& [key, item] : *entry) {
    const auto* text = item.getIf<std::string>();
    if (isNameKey(key)) {
      // Only the first three-character key holding text becomes the name, and a name key never
      // becomes a camera.
      if (text && !group.groupName) group.groupName = *text;
      continue;
    }
    // The tile must be text that toInt accepts, from 1 to 4 and not yet taken; "5", "0" or a
    // second "2" are logged and skipped, so every kept viewINndex - 1 indexes a four-tile array.
    const std::optional<std::int64_t> tile = text ? toInt(*text) : std::nullopt;
    if (!tile || *tile < 1 || *tile > kQuadTileCount || taken[static_cast<std::size_t>(*tile - 1)]) {
      DLOG_WARNING("quad group ", id, ": camera ", key, " has no usable tile; left out");
      continue;
    }
    taken[static_cast<std::size_t>(*tile - 1)] = true;
    group.cameraList.push_back({key, *tile});
  }
  return group;
}

}  // namespace

// Created on first call and never destroyed.
QuadGroupStore& QuadGroupStore::shared() {
  static QuadGroupStore* store = new QuadGroupStore();
  return *store;
}

QuadGroupStore::QuadGroupStore() : QuadGroupStore(Services{}) {}

QuadGroupStore::QuadGroupStore(Services services) : services_(std::move(services)) {
  // Empty services are filled once here, so later calls invoke userName and now_s without checks.
  if (!services_.userName) services_.userName = [] { return account::Login::curUsername(); };
  if (!services_.now_s)
    services_.now_s = [] {
      using namespace std::chrono;
      return duration<double>(system_clock::now().time_since_epoch()).count();
    };
}

platform::UserDefaults& QuadGroupStore::defaults() const {
  // A null defaults pointer means the application's standard store on every call.
  return services_.defaults ? *services_.defaults : platform::UserDefaults::standard();
}

platform::NotificationCenter& QuadGroupStore::center() const {
  return services_.center ? *services_.center : platform::NotificationCenter::defaultCenter();
}

std::optional<std::string> QuadGroupStore::key() const {
  const std::optional<std::string> user = services_.userName();
  if (!user) return std::nullopt;
  // The account name is appended to the prefix with no separator.
  return std::string(kQuadScreenLocalKey) + *user;
}

void QuadGroupStore::makeSureExists() {
  const auto storeKey = key();
  // Only a missing object is replaced; anything already stored under the key is left as it is.
  if (storeKey && !defaults().object(*storeKey)) defaults().set(*storeKey, Value(Dictionary{}));
}

void QuadGroupStore::resetForNewBuild(const std::string& buildNumber) {
  // The marker is stored with the build number itself as key; a build already marked returns
  // without touching the groups.
  if (defaults().text(buildNumber) == "yes") return;
  makeSureExists();
  defaults().set(buildNumber, Value("yes"));
}

std::vector<QuadTableModel> QuadGroupStore::listAll() const {
  std::vector<QuadTableModel> groups;
  const auto storeKey = key();
  if (!storeKey) return groups;
  // When dictionary() gives nothing for the key, the store reads as empty.
  const Dictionary store = defaults().dictionary(*storeKey).value_or(Dictionary{});
  // Entries that are not dictionaries are skipped instead of failing the whole list.
  for (const auto& [id, entry] : store)
    if (auto group = groupFromEntry(id, entry)) groups.push_back(std::move(*group));
  // Ids compare as text; the map's order already is that, said here so that
  // a change of container does not change it.
  std::sort(groups.begin(), groups.end(),
            [](const QuadTableModel& a, const QuadTableModel& b) { return a.timeStamp < b.timeStamp; });
  return groups;
}

std::optional<QuadTableModel> QuadGroupStore::readGroup(const std::string& id) const {
  const auto storeKey = key();
  if (!storeKey) return std::nullopt;
  const Dictionary store = defaults().dictionary(*storeKey).value_or(Dictionary{});
  const auto at = store.find(id);
  // An unknown id gives none; a known id whose value is not a dictionary also gives none, through
  // groupFromEntry.
  if (at == store.end()) return std::nullopt;
  return groupFromEntry(id, at->second);
}

std::string QuadGroupStore::saveGroup(const std::string& id, const std::string& name,
                                      const std::vector<singleCameraModel>& cameras) {
  const auto storeKey = key();
  if (!storeKey) return id;
  Dictionary store = defaults().dictionary(*storeKey).value_or(Dictionary{});
  Dictionary entry;
  // Each camera's tile is stored as decimal text, the form groupFromEntry reads back.
  for (const singleCameraModel& camera : cameras)
    entry[camera.cameraID] = Value(std::to_string(camera.viewINndex));
  // The name is written even when empty, so every saved group carries the name key.
  entry[kQuadGroupNameKey] = Value(name);
  std::string groupId = id;
  if (groupId.empty()) {
    // The clock is rounded to the nearest second: with now_s at 100.6 the id is "101", or "102"
    // when "101" is already a group.
    double second = std::nearbyint(services_.now_s());
    groupId = secondsText(second);
    while (store.count(groupId)) groupId = secondsText(++second);
  }
  // An existing id is replaced whole, so cameras left out of `cameras` disappear from it.
  store[groupId] = Value(std::move(entry));
  defaults().set(*storeKey, Value(std::move(store)));
  defaults().synchronize();
  // Posted after the flush, with the id actually used.
  center().post(kShouldUpdateQuadTable, groupId);
  return groupId;
}

QuadGroupStore::Removal QuadGroupStore::removeCamera(const std::string& groupId,
                                                     const std::string& cameraId) {
  const auto storeKey = key();
  if (!storeKey) return Removal::none;
  Dictionary store = defaults().dictionary(*storeKey).value_or(Dictionary{});
  const auto at = store.find(groupId);
  const auto* found = at == store.end() ? nullptr : at->second.getIf<Dictionary>();
  // Nothing happens for an unknown group, an entry that is not a dictionary, a three-character id
  // (which would be the name) or a camera not in the group.
  if (!found || isNameKey(cameraId) || !found->count(cameraId)) return Removal::none;
  Dictionary entry = *found;
  // Two entries are read as the name plus this one camera, so removing it removes the whole group
  // instead of leaving a name with no cameras.
  const bool last = entry.size() == 2;
  if (last)
    store.erase(at);
  else {
    entry.erase(cameraId);
    at->second = Value(std::move(entry));
  }
  defaults().set(*storeKey, Value(std::move(store)));
  defaults().synchronize();
  // When the group itself went, listeners get the deleted marker instead of an id.
  center().post(kShouldUpdateQuadTable, last ? std::string(kquadDeletedNotificationName) : groupId);
  return last ? Removal::group : Removal::camera;
}

void QuadGroupStore::removeGroup(const std::string& groupId) {
  const auto storeKey = key();
  if (!storeKey) return;
  Dictionary store = defaults().dictionary(*storeKey).value_or(Dictionary{});
  // erase returns 0 for an unknown id, and then nothing is written or flushed.
  if (!store.erase(groupId)) return;
  defaults().set(*storeKey, Value(std::move(store)));
  defaults().synchronize();
}

}  // namespace norvale::ui
