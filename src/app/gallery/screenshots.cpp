/*
 * Turns each named state into a PNG grabbed from the screen. states() is a fixed, ordered table of
 * names and enter functions. writeScreenshots checks every requested name against it, shows the
 * gallery window and a VideoStage, then walks the table. For each selected state it runs enter,
 * waits 150 ms and grabs the returned screen rectangle. The player, home and shell fixtures are
 * made once in function statics and never deleted, while the quad stage sits in a resettable slot
 * that writeScreenshots empties before returning. Because states run in table order, several enter
 * functions undo what an earlier one left open, such as a popover, an alert or full screen.
 */
#include "app/gallery/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/gallery/gallery_window.h"
#include "app/gallery/home_fixture.h"
#include "app/gallery/player_controls_window.h"
#include "app/gallery/quad_stage.h"
#include "app/gallery/settle.h"
#include "app/gallery/shell_fixture.h"
#include "app/gallery/video_stage.h"
#include "foundation/localization.h"
#include "ui/base_table_view.h"
#include "ui/home/base_window.h"
#include "ui/home/kr_home_vc.h"
#include "ui/home/side_tab_view.h"
#include "ui/lottie_animation_view.h"
#include "ui/ml_hud_alert.h"
#include "ui/player/bottom_control_view.h"
#include "ui/player/count_down_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/record_time_view.h"
#include "ui/popover.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/shell/app_delegate.h"
#include "ui/signin/contry_selection_view.h"
#include "ui/signin/custom_window.h"
#include "ui/signin/login_type_view.h"
#include "ui/signin/view_controller.h"
#include "ui/swst_answer_button.h"

namespace norvale::gallery {
namespace {

// True only when every animation has an image; with no animations it is true at once.
bool allAnimationsDrawn(const GalleryWindow& window) {
  for (const ui::LottieAnimationView* view : window.animations())
    if (view->renderedImage().isNull()) return false;
  return true;
}

// The HUD counts as shown once its window's alpha reaches kShownAlpha, so the grab waits for that.
bool hudShown() {
  const ui::MLHudAlert* hud = ui::MLHudAlert::staticHudAlert();
  return hud && hud->window() && hud->window()->alphaValue() >= ui::MLHudAlert::kShownAlpha;
}

struct State {
  const char* name;
  // Brings the gallery into the state; returns the area to grab, in screen
  // coordinates.
  std::function<QRect(GalleryWindow&, VideoStage&)> enter;
};

// Maps the window's top-left to global coordinates, the ones grabWindow(0, ...) takes.
QRect windowArea(const QWidget& window) { return QRect(window.mapToGlobal(QPoint(0, 0)), window.size()); }

QString text(const char* key) { return QString::fromStdString(CameraLocalizedString(key)); }

// The player's controls in a window of their own, made and shown on first use.
PlayerControlsWindow& playerWindow() {
  // Made through a static on first call, shown at the origin and waited on until exposed; never
  // deleted.
  static PlayerControlsWindow* window = [] {
    auto* w = new PlayerControlsWindow;
    w->move(0, 0);
    w->show();
    settle([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
    return w;
  }();
  return *window;
}

// Brings the player's controls into a state and waits for its animation.
QRect playerState(const std::function<void(PlayerControlsWindow&)>& set) {
  // A HUD left by a gallery state is dismissed first so it cannot appear over this window.
  ui::MLHudAlert::dismisWindow();
  PlayerControlsWindow& w = playerWindow();
  w.raise();
  w.activateWindow();
  set(w);
  // Done when no animation is shown or the shown one has rendered an image.
  settle([&w] {
    auto* animation = w.overlay()->shownAnimation();
    return !animation || !animation->renderedImage().isNull();
  });
  return windowArea(w);
}

// uploads is the absolute count to reach, not a delta. On a timeout the area is still returned and
// grabbed.
QRect showVideoStage(VideoStage& stage, std::uint64_t uploads) {
  ui::MLHudAlert::dismisWindow();
  stage.window().move(0, 0);
  stage.window().show();
  stage.window().raise();
  settle([&stage] { return stage.window().windowHandle() && stage.window().windowHandle()->isExposed(); });
  if (!settle([&stage, uploads] { return stage.view().uploadCount() >= uploads; }, 10000))
    std::fprintf(stderr, "screenshots: the video view drew no picture\n");
  return windowArea(stage.window());
}

// The main window over the fixture's cameras, made and shown on first use.
HomeFixture& homeFixture() {
  // Same lazy static pattern as playerWindow: made once, shown at the origin, never deleted.
  static HomeFixture* fixture = [] {
    auto* f = new HomeFixture;
    f->window().move(0, 0);
    f->window().show();
    settle([f] { return f->window().windowHandle() && f->window().windowHandle()->isExposed(); });
    return f;
  }();
  return *fixture;
}

// Uses pos() as it stands, so the popover's position must already be in screen coordinates, as for
// a top-level window.
QRect popoverArea(const QWidget& popover) { return QRect(popover.pos(), popover.size()); }

QRect homeState(const std::function<void(HomeFixture&)>& set) {
  ui::MLHudAlert::dismisWindow();
  HomeFixture& f = homeFixture();
  f.window().raise();
  f.window().activateWindow();
  set(f);
  // A fixed 300 ms after set, whatever set changed.
  settle([] { return false; }, 300);
  return windowArea(f.window());
}

// The quad-screen windows, made on first use and dropped before the
// application ends.
std::unique_ptr<QuadStage>& quadSlot() {
  // Reset by writeScreenshots; quadStage() then makes a new stage on its next call.
  static std::unique_ptr<QuadStage> stage;
  return stage;
}

QuadStage& quadStage() {
  if (!quadSlot()) quadSlot() = std::make_unique<QuadStage>();
  return *quadSlot();
}

// Closes the editor when editor is false, so quad-live shows the tiles alone even if the editor
// was opened earlier.
QRect quadLive(bool editor) {
  ui::MLHudAlert::dismisWindow();
  QuadStage& stage = quadStage();
  ui::MultiScreenVC& view = stage.liveView();
  view.raise();
  view.activateWindow();
  settle([&view] { return view.windowHandle() && view.windowHandle()->isExposed(); });
  if (editor)
    stage.openEditor();
  else
    stage.closeEditor();
  // Several pictures of every stream, so the pictures shown are moving ones.
  if (!stage.waitForPictures(10)) std::fprintf(stderr, "screenshots: a tile drew no picture\n");
  return windowArea(view);
}

// The sign-in window and the shell's panels, made and shown on first use.
ShellFixture& shellFixture() {
  static ShellFixture* fixture = [] {
    auto* f = new ShellFixture;
    f->window().move(0, 0);
    f->window().show();
    settle([f] { return f->window().windowHandle() && f->window().windowHandle()->isExposed(); });
    return f;
  }();
  return *fixture;
}

// Unlike homeState, the area comes from set, so a state can grab a side window instead of the main
// one.
QRect shellState(const std::function<QRect(ShellFixture&)>& set) {
  ui::MLHudAlert::dismisWindow();
  ShellFixture& f = shellFixture();
  f.window().raise();
  f.window().activateWindow();
  const QRect area = set(f);
  settle([] { return false; }, 300);
  return area;
}

// Later entries rely on earlier ones, e.g. home-account hides the local popover that
// home-local-files opened.
const std::vector<State>& states() {
  static const std::vector<State> all = {
      {"gallery",
       [](GalleryWindow& w, VideoStage&) {
         ui::MLHudAlert::alertWithWindow(&w, 4, QStringLiteral("MLHudAlert: a message that stays (type 4)"));
         // Uses settle's default 5 s limit; the grab goes ahead even if the HUD never reaches its
         // shown alpha.
         settle(hudShown);
         return windowArea(w);
       }},
      {"hud-fitted",
       [](GalleryWindow& w, VideoStage&) {
         ui::MLHudAlert::alertWithWindow(
             &w, 5, QStringLiteral("Type 5 fits its panel to the text: 20 points wider than this line"));
         settle(hudShown);
         return windowArea(w);
       }},
      {"popover",
       [](GalleryWindow& w, VideoStage&) {
         ui::MLHudAlert::dismisWindow();
         w.openPopover();
         settle([&w] { return w.popover() && w.popover()->isVisible(); });
         settle([] { return false; }, 300);
         // The union covers a popover reaching outside the window.
         return windowArea(w).united(QRect(w.popover()->pos(), w.popover()->size()));
       }},
      {"player-loading",
       [](GalleryWindow&, VideoStage&) {
         return playerState([](PlayerControlsWindow& w) {
           w.overlay()->showStatus(1, text("play_preraring"));
           w.banner()->hide();
           w.recordTime()->show();
           w.recordTime()->showRecordView();
         });
       }},
      {"player-offline",
       [](GalleryWindow&, VideoStage&) {
         return playerState([](PlayerControlsWindow& w) {
           w.overlay()->showStatus(4, text("play_error_offline"));
           w.recordTime()->disMissRecordView();
           w.recordTime()->hide();
           w.banner()->show();
           w.banner()->setCountMsg(QStringLiteral("12"));
           w.bar()->updateIconAtIndex(ui::BottomControlView::kMute);
           w.bar()->updateIconAtIndex(ui::BottomControlView::kRecord);
         });
       }},
      {"player-stopped",
       [](GalleryWindow&, VideoStage&) {
         return playerState([](PlayerControlsWindow& w) {
           w.overlay()->showStatus(4, text("play_network_interruption"));
           w.banner()->setCountMsg(QStringLiteral("0"));
           w.bar()->playIcon();
           w.bar()->updateIconAtIndex(ui::BottomControlView::kRecord);
         });
       }},
      {"video-pattern",
       [](GalleryWindow& w, VideoStage& stage) {
         if (w.popover()) w.popover()->close();
         stage.showTestPattern();
         // Waits for one upload past the current count, so the pattern has been drawn anew.
         return showVideoStage(stage, stage.view().uploadCount() + 1);
       }},
      {"video-camera",
       [](GalleryWindow& w, VideoStage& stage) {
         if (w.popover()) w.popover()->close();
         const std::uint64_t uploads = stage.view().uploadCount();
         stage.playCamera();
         // Several pictures of the stream, so the picture shown is a moving one.
         return showVideoStage(stage, uploads + 8);
       }},
      {"home-list", [](GalleryWindow&, VideoStage&) { return homeState([](HomeFixture&) {}); }},
      {"home-list-end",
       [](GalleryWindow&, VideoStage&) {
         return homeState([](HomeFixture& f) { f.home().tableView()->scrollToBottom(); });
       }},
      {"home-local-files",
       [](GalleryWindow&, VideoStage&) {
         // The union is taken after homeState returns, so the popover's area is read once set has
         // waited for it to be visible.
         return homeState([](HomeFixture& f) {
                  f.home().sideTab()->localFileAction();
                  settle([&f] { return f.home().sideTab()->localPopOver()->isVisible(); });
                })
             .united(popoverArea(*homeFixture().home().sideTab()->localPopOver()));
       }},
      {"home-account",
       [](GalleryWindow&, VideoStage&) {
         return homeState([](HomeFixture& f) {
                  f.home().sideTab()->localPopOver()->hide();
                  f.home().sideTab()->avtorClick();
                  settle([&f] { return f.home().sideTab()->popOver()->isVisible(); });
                })
             .united(popoverArea(*homeFixture().home().sideTab()->popOver()));
       }},
      {"home-sign-out",
       [](GalleryWindow&, VideoStage&) {
         return homeState([](HomeFixture& f) {
           f.home().sideTab()->popOver()->hide();
           // logOut raises a question; the wait ends once alert() is non-null, so the grab shows
           // it.
           f.home().logOut();
           settle([&f] { return f.home().alert() != nullptr; });
         });
       }},
      {"home-live",
       [](GalleryWindow&, VideoStage&) {
         return homeState([](HomeFixture& f) {
           // The sign-out question is rejected so later states start without it.
           if (auto* question = f.home().alert()) question->reject();
           f.home().tableView()->scrollToTop();
           // Waits up to 10 s for playback only when playLive succeeds.
           if (f.playLive()) settle([&f] { return f.home().player()->isPlaying(); }, 10000);
         });
       }},
      {"home-player-full",
       [](GalleryWindow&, VideoStage&) {
         return homeState([](HomeFixture& f) {
           f.home().sideTab()->popOver()->hide();
           if (auto* question = f.home().alert()) question->reject();
           f.home().tableView()->scrollToTop();
           // Waits up to 2 s for full screen; the grab happens either way.
           f.home().BottomControlViewFullScreenAction();
           settle([&f] { return f.window().isFullScreen(); }, 2000);
         });
       }},
      {"home-groups",
       [](GalleryWindow&, VideoStage&) {
         return homeState([](HomeFixture& f) {
           // Leaves the full screen that home-player-full may have left, then selects side-tab
           // item 1.
           if (f.home().isPlayerFull()) {
             f.home().BottomControlViewFullScreenAction();
             settle([&f] { return !f.window().isFullScreen(); }, 2000);
           }
           f.home().sideTab()->selectItmeWithIndex(1);
         });
       }},
      {"quad-live", [](GalleryWindow&, VideoStage&) { return quadLive(false); }},
      {"quad-editor", [](GalleryWindow&, VideoStage&) { return quadLive(true); }},
      {"quad-groups",
       [](GalleryWindow&, VideoStage&) {
         QWidget& list = quadStage().groupList();
         // Waits for exposure with settle's default limit before the area is taken.
         settle([&list] { return list.windowHandle() && list.windowHandle()->isExposed(); });
         return windowArea(list);
       }},
      {"quad-cover",
       [](GalleryWindow&, VideoStage&) {
         QWidget& cover = quadStage().coverWindow();
         settle([&cover] { return cover.windowHandle() && cover.windowHandle()->isExposed(); });
         return windowArea(cover);
       }},
      {"signin-email",
       [](GalleryWindow&, VideoStage&) {
         return shellState([](ShellFixture& f) { return windowArea(f.window()); });
       }},
      {"signin-phone",
       [](GalleryWindow&, VideoStage&) {
         return shellState([](ShellFixture& f) {
           f.signIn().loginTYpe()->phoneType();
           return windowArea(f.window());
         });
       }},
      {"signin-country",
       [](GalleryWindow&, VideoStage&) {
         return shellState([](ShellFixture& f) {
           f.signIn().showContrySelectionView();
           ui::ContrySelectionView* picker = f.signIn().contryView();
           picker->searchContryWithString(QStringLiteral("united"));
           picker->searchField()->setText(QStringLiteral("united"));
           // Both the search and the field text are set, so the list and the field agree.
           picker->loadSelection(1);
           return windowArea(f.window());
         });
       }},
      {"about",
       [](GalleryWindow&, VideoStage&) {
         return shellState([](ShellFixture& f) {
           // Cancels the country picker left by signin-country, if any.
           if (auto* picker = f.signIn().contryView()) picker->cancelAction();
           f.delegate().showAppAboutInCurrentWindow();
           QWidget* about = f.delegate().appAboutWindow();
           // Placed 20 pixels right of the main window's top-right corner so both stay visible on
           // the screen.
           about->move(f.window().geometry().topRight() + QPoint(20, 0));
           settle([about] { return about->windowHandle() && about->windowHandle()->isExposed(); });
           return windowArea(*about);
         });
       }},
      {"web-page",
       [](GalleryWindow&, VideoStage&) {
         return shellState([](ShellFixture& f) {
           f.delegate().appAboutWindow()->hide();
           f.delegate().showPrivacyWindow();
           QWidget* page = f.delegate().privacyWindow();
           page->move(f.window().geometry().topRight() + QPoint(20, 0));
           // Waits up to 20 s for the page from the loopback server, then a further 500 ms for
           // drawing.
           if (!settle([&f] { return f.pageLoaded(); }, 20000))
             std::fprintf(stderr, "screenshots: the privacy page did not load\n");
           settle([] { return false; }, 500);
           return windowArea(*page);
         });
       }},
  };
  return all;
}

}  // namespace

QStringList screenshotStateNames() {
  QStringList names;
  for (const State& state : states()) names << state.name;
  return names;
}

// All names are checked first, so an unknown one returns -1 before any folder or window is made.
int writeScreenshots(const QString& folder, const QStringList& names) {
  for (const QString& name : names) {
    if (!screenshotStateNames().contains(name)) {
      std::fprintf(stderr, "screenshots: no state named %s (states: %s)\n", qPrintable(name),
                   qPrintable(screenshotStateNames().join(", ")));
      return -1;
    }
  }
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(folder));
    return -1;
  }
  GalleryWindow window;
  window.adjustSize();
  window.move(0, 0);
  window.show();
  // Both waits use settle's default 5 s limit; failing either ends the run with -1.
  if (!settle([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); }) ||
      !settle([&window] { return allAnimationsDrawn(window); })) {
    std::fprintf(stderr, "screenshots: the gallery did not come up on the display\n");
    return -1;
  }
  VideoStage video;
  int written = 0;
  for (const State& state : states()) {
    // An empty list selects every state.
    if (!names.isEmpty() && !names.contains(state.name)) continue;
    const QRect area = state.enter(window, video);
    // 150 ms more of events so the last repaint lands before the grab.
    settle([] { return false; }, 150);
    QScreen* screen = window.screen();
    // Grabs from the gallery window's screen, so every window and pop-up covering the area is
    // included.
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = QDir(folder).filePath(QString::fromLatin1(state.name) + ".png");
    if (shot.isNull() || !shot.save(file, "PNG")) {
      std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
      // The quad stage is dropped on this path too, so its cameras stop before the return.
      quadSlot().reset();
      return -1;
    }
    std::printf("%s\n", qPrintable(file));
    ++written;
  }
  // Dropped here so the stage's cameras and connections end while the application is still
  // running.
  quadSlot().reset();
  return written;
}

}  // namespace norvale::gallery
