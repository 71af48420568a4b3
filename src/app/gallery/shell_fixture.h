#pragma once
// The application shell's windows for the screenshots: the sign-in window
// over a store and keychain of its own (the user's are left alone), the
// about panel, and the privacy page loaded from a page server on loopback.
#include <QWidget>
#include <memory>

namespace norvale::ui {
class AppDelegate;
class CustomWindow;
class ViewController;
}  // namespace norvale::ui

namespace norvale::gallery {

class ShellFixture {
 public:
  ShellFixture();
  ~ShellFixture();
  ui::CustomWindow& window();
  ui::ViewController& signIn();
  ui::AppDelegate& delegate();
  // Whether the privacy page has finished loading.
  bool pageLoaded() const;

 private:
  struct World;
  std::unique_ptr<World> world_;
};

}  // namespace norvale::gallery
