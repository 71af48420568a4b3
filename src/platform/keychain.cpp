/*
 * Implements the process-wide keychain slot and two stores: one over libsecret's synchronous
 * password calls and one in a mutex-guarded map. Keychain::standard creates a
 * SecretServiceKeychain on demand when the slot is empty, and setStandard replaces or clears that
 * slot under the same mutex. The libsecret methods copy their string views into std::string so
 * every attribute passed on is NUL-terminated. All libsecret calls share one schema with "service"
 * and "account" string attributes, so an item is found again only by that exact pair.
 */
#include "platform/keychain.h"

#include <libsecret/secret.h>

namespace norvale::platform {
namespace {

// A function-local static keeps the schema's address valid for every libsecret call. The attribute
// list ends with a null-named entry, which libsecret reads as the end of the list.
const SecretSchema* schema() {
  static const SecretSchema s = {"org.norvale.GenericPassword",
                                 SECRET_SCHEMA_NONE,
                                 {
                                     {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// The slot is allocated on the heap and never freed, so calls made while static destructors run
// still find it.
std::mutex standard_mutex;
std::shared_ptr<Keychain>& standardSlot() {
  static auto* slot = new std::shared_ptr<Keychain>();
  return *slot;
}

}  // namespace

std::shared_ptr<Keychain> Keychain::standard() {
  std::lock_guard lock(standard_mutex);
  auto& slot = standardSlot();
  // An empty slot, whether never set or cleared by setStandard(nullptr), is filled here, so
  // callers never receive nullptr.
  if (!slot) slot = std::make_shared<SecretServiceKeychain>();
  return slot;
}

void Keychain::setStandard(std::shared_ptr<Keychain> keychain) {
  std::lock_guard lock(standard_mutex);
  standardSlot() = std::move(keychain);
}

bool SecretServiceKeychain::setPassword(std::string_view password, std::string_view service,
                                        std::string_view account) {
  const std::string s(service), a(account), p(password);
  // Service "mail" and account "ann" give the label "mail (ann)". The label is display text only;
  // lookups go by the attributes.
  const std::string label = s + " (" + a + ")";
  GError* error = nullptr;
  // The trailing arguments are attribute name and value pairs, ended by nullptr.
  gboolean ok =
      secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), p.c_str(), nullptr,
                                 &error, "service", s.c_str(), "account", a.c_str(), nullptr);
  if (error) g_error_free(error);
  // Success needs both a true result and no error; the freed error pointer is only tested here,
  // never read.
  return ok && !error;
}

std::optional<std::string> SecretServiceKeychain::password(std::string_view service,
                                                           std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                                             a.c_str(), nullptr);
  // On an error the lookup counts as failed even if a string came back, and that string is still
  // freed.
  if (error) {
    g_error_free(error);
    if (found) secret_password_free(found);
    return std::nullopt;
  }
  // No error and no string means no item matches the pair.
  if (!found) return std::nullopt;
  std::string out(found);
  secret_password_free(found);  // wipes the copy it made
  return out;
}

bool SecretServiceKeychain::deletePassword(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  // Only a reported error makes deletion fail; the call's boolean result is ignored, so deleting a
  // missing item returns true.
  secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
  if (error) {
    g_error_free(error);
    return false;
  }
  return true;
}

std::vector<std::string> SecretServiceKeychain::accounts(std::string_view service) {
  const std::string s(service);
  GError* error = nullptr;
  // Every item of the service, locked ones too: only the attributes are read.
  GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                             s.c_str(), nullptr);
  std::vector<std::string> out;
  // An error is only freed. The loop then walks whatever list came back, and a null list gives an
  // empty result.
  if (error) g_error_free(error);
  for (GList* l = items; l; l = l->next) {
    auto* retrievable = static_cast<SecretRetrievable*>(l->data);
    // The attribute table comes back with its own reference, which is dropped after the lookup;
    // items with no "account" attribute are skipped.
    GHashTable* found = secret_retrievable_get_attributes(retrievable);
    if (found) {
      if (auto* account = static_cast<const char*>(g_hash_table_lookup(found, "account")))
        out.emplace_back(account);
      g_hash_table_unref(found);
    }
  }
  // Frees the list and drops one reference on each item it held.
  g_list_free_full(items, g_object_unref);
  return out;
}

bool MemoryKeychain::setPassword(std::string_view password, std::string_view service,
                                 std::string_view account) {
  std::lock_guard lock(mutex_);
  // Setting the same service and account pair again replaces the stored password.
  items_.insert_or_assign({std::string(service), std::string(account)}, std::string(password));
  return true;
}

std::optional<std::string> MemoryKeychain::password(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

bool MemoryKeychain::deletePassword(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  // Erasing a missing key does nothing, so deletion always reports success.
  items_.erase({std::string(service), std::string(account)});
  return true;
}

}  // namespace norvale::platform

namespace norvale::platform {

std::vector<std::string> MemoryKeychain::accounts(std::string_view service) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // This scans every item. Because the map orders keys by (service, account), the accounts of one
  // service come out sorted.
  for (const auto& [key, password] : items_)
    if (key.first == service) out.push_back(key.second);
  return out;
}

}  // namespace norvale::platform
