/*
 * Builds one window that shows the shared controls side by side. The constructor places seven
 * section cards on a three-column grid, and each card comes from one build method using the
 * sectionCard, caption, panel and swatch helpers. Button state grids go through addStateRows and
 * inState, which make one button per row and state column from a setup callback. buildOverlays and
 * buildAnimationsAndColours record each animation view in animations_, which callers read through
 * animations(). buildViews keeps the account button in popoverButton_, and openPopover builds the
 * popover on first use and anchors it to that button.
 */
#include "app/gallery/gallery_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QStringListModel>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "app/gallery/gallery_parts.h"
#include "ui/base_image_view.h"
#include "ui/base_table_view.h"
#include "ui/base_text_field_cell.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/kr_button.h"
#include "ui/kr_loading_view.h"
#include "ui/kr_no_data_view.h"
#include "ui/lottie_animation_view.h"
#include "ui/my_popover_root_view.h"
#include "ui/popover.h"
#include "ui/system_font.h"
#include "ui/tabbar_btn.h"
#include "ui/touch_down_btn.h"
#include "ui/zl_image.h"

namespace norvale::gallery {
namespace {

using ui::colorWithRGB;
using ui::KRButton;
using ui::SWSTAnswerButton;

// Column captions for the state grids, indexed by the column passed to inState. A grid may use at
// most these five columns, and column 4 is the one inState disables instead of giving it a state.
const char* const kStateNames[] = {"Normal", "Hover", "Pressed", "Selected", "Disabled"};

// A button of `kind` shown in state column `column` (4: disabled).
template <class Button, class Setup>
Button* inState(int column, Setup setup) {
  // The button is made without a parent; the grid it is added to takes ownership through the
  // layout.
  auto* button = new Button();
  setup(*button);
  // The set-up button is drawn once in state 0, then either disabled or moved to the column's
  // state, and drawn again in whatever state it then reports. The disabled column is therefore
  // drawn in the state the button reports, not in one chosen here.
  button->updateButtonApperaceWithState(0);
  if (column == 4) {
    button->setEnabled(false);
  } else {
    // Columns 0 to 3 are passed straight through as the state number, in the order of the captions
    // Normal, Hover, Pressed and Selected.
    button->setButtonState(static_cast<std::uint64_t>(column));
  }
  button->updateButtonApperaceWithState(button->buttonState());
  return button;
}

// One row of a state grid: a caption and how to make the button.
template <class Button>
struct StateRow {
  const char* name;
  std::function<void(Button&)> setup;
};

// Adds `rows` under the state captions, `columns` states each, from grid row
// 1 on; the next free row.
template <class Button>
int addStateRows(QGridLayout* grid, const std::vector<StateRow<Button>>& rows, int columns, QSize size) {
  // Row 0 holds only captions, shifted one column right so column 0 stays free for the row names.
  // More than five columns would read past kStateNames.
  for (int c = 0; c < columns; ++c) grid->addWidget(caption(kStateNames[c]), 0, c + 1, Qt::AlignHCenter);
  int r = 1;
  for (const StateRow<Button>& row : rows) {
    grid->addWidget(caption(row.name), r, 0);
    for (int c = 0; c < columns; ++c) {
      // Each cell gets a fresh button from the same setup, so buttons in a row differ only by
      // state and buttons in a column only by setup.
      auto* button = inState<Button>(c, row.setup);
      button->setFixedSize(size);
      grid->addWidget(button, r, c + 1);
    }
    ++r;
  }
  // Returns one past the last button row. For example, four rows fill grid rows 1 to 4 and return
  // 5, where callers add their own rows.
  return r;
}

// Reads up to `count` entries from the bundled countrycode JSON and formats each as its English
// name, three spaces, a plus and its code number. An entry with en "X" and code 7 becomes "X
// +7".
QStringList countryRows(int count) {
  QStringList rows;
  const auto data = ui::bundleResource(QStringLiteral("countrycode"), QStringLiteral("json"));
  // A missing resource gives an empty list. A document that is not an object, or that lacks the
  // countrycodes array, also ends empty, because the Qt JSON accessors then yield an empty array.
  if (!data) return rows;
  const QJsonArray list = QJsonDocument::fromJson(*data).object().value("countrycodes").toArray();
  for (const QJsonValue& entry : list) {
    // The check comes before appending, so a count of 0 yields nothing and at most `count` rows
    // are read.
    if (rows.size() == count) break;
    const QJsonObject country = entry.toObject();
    // A missing field shows as an empty name or as 0.
    rows << QStringLiteral("%1   +%2").arg(country.value("en").toString()).arg(country.value("code").toInt());
  }
  return rows;
}

// The dark strip under the player with its five icon buttons.
QWidget* controlStrip(bool alternate) {
  QWidget* strip = panel(colorWithRGB(0x393E40), QSize(300, 48));
  // Icon pairs are indexed by button, and the second icon of each pair is used when `alternate` is
  // set. The x array holds each button's left edge, in the same order as the icons.
  const char* const icons[][2] = {{"icon_speaker-on_dark_", "icon_speaker-off_dark_"},
                                  {"icon_screenshots_dark_", "icon_screenshots_dark_"},
                                  {"icon_stop_dark_", "icon_play_dark_"},
                                  {"icon_record_dark_", "icon_record_color_"},
                                  {"icon_full-screen_white_", "icon_small-screen_white_"}};
  const int x[] = {220, 165, 25, 110, 251};
  for (int i = 0; i < 5; ++i) {
    auto* button = new KRButton(strip);
    button->setHasBorder(false);
    button->setCanSelected(false);
    button->setBgColor(Qt::transparent);
    // The alternate strip marks every button selected as well as swapping its icon.
    button->setIsSelected(alternate);
    button->setNormalImage(ui::bundleImage(icons[i][alternate ? 1 : 0]));
    button->updateButtonApperaceWithState(0);
    // A y of 12 centres the 24-pixel button in the 48-pixel strip. The rightmost button, at 251,
    // ends at 275, inside the 300-pixel width.
    button->setGeometry(x[i], 12, 24, 24);
  }
  return strip;
}

}  // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Norvale controls"));
  // autoFillBackground makes the window paint the palette's Window colour set just below.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorWithRGB(0xECEFF1));
  setPalette(palette);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(14);
  // Cards sit on a 3-by-3 grid: buttons over variants, tabs over overlays, views over animations,
  // and the bundled images span all three columns in row 2. Each card becomes a child of this
  // window through the layout.
  grid->addWidget(buildButtons(), 0, 0);
  grid->addWidget(buildVariants(), 1, 0);
  grid->addWidget(buildTabsAndPad(), 0, 1);
  grid->addWidget(buildOverlays(), 1, 1);
  grid->addWidget(buildViews(), 0, 2);
  grid->addWidget(buildAnimationsAndColours(), 1, 2);
  grid->addWidget(buildImages(), 2, 0, 1, 3);
}

QWidget* GalleryWindow::buildButtons() {
  QGridLayout* grid = nullptr;
  // sectionCard returns the card and hands back its inner grid through the out-parameter, which
  // the rows below fill.
  QWidget* card = sectionCard(QStringLiteral("SWSTAnswerButton: the four states and disabled"), &grid);
  const std::vector<StateRow<SWSTAnswerButton>> rows = {
      {"plain", [](SWSTAnswerButton& b) { b.setTitle("Button"); }},
      {"hasBorder, radius 6",
       [](SWSTAnswerButton& b) {
         // The radius is set for every state's corner so the rounding holds whichever state the
         // button shows.
         b.setCornerNormalRadius(6);
         b.setCornerHoverRadius(6);
         b.setCornerHighlightRadius(6);
         b.setCornerSelectedRadius(6);
         b.setTitle("Button");
         b.setHasBorder(true);
       }},
      {"titleFontSize 14, noSep",
       [](SWSTAnswerButton& b) {
         b.setTitleFontSize(14);
         b.setNoSep(true);
         b.setTitle("Button");
       }},
      {"state images",
       [](SWSTAnswerButton& b) {
         b.setNormalImage(ui::bundleImage("icon_direction_right_light_"));
         b.setSelectedImage(ui::bundleImage("icon_direction_right_color_"));
         b.setTitleFontSize(13);
         b.setTitle("Next");
       }},
  };
  // Five columns take in the disabled column. With four rows, r comes back as 5, the row used for
  // the cannotHover sample.
  const int r = addStateRows(grid, rows, 5, QSize(108, 36));
  // The cannotHover sample is shown once, in its default state, outside the state grid.
  auto* cannotHover = new SWSTAnswerButton();
  cannotHover->setCannotHover(true);
  cannotHover->setTitleFontSize(13);
  cannotHover->setTitle("cannotHover");
  cannotHover->setFixedSize(108, 36);
  grid->addWidget(caption("cannotHover"), r, 0);
  grid->addWidget(cannotHover, r, 1);
  return card;
}

QWidget* GalleryWindow::buildVariants() {
  QGridLayout* grid = nullptr;
  QWidget* card = sectionCard(QStringLiteral("KRButton and the retry button"), &grid);
  const std::vector<StateRow<KRButton>> rows = {
      {"setCorRadis(6)",
       [](KRButton& b) {
         b.setCorRadis(6);
         b.setBgColor(ui::mainColor());
         b.setTitleColor(Qt::white);
         b.setTitleFontSize(14);
         b.setTitle("Sign in");
       }},
      {"setCorRadisWithBord(4)",
       [](KRButton& b) {
         b.setCorRadisWithBord(4);
         b.setBackgroundNormalColor(Qt::white);
         b.setTitleFontSize(14);
         b.setTitle("Cancel");
       }},
      {"setCorRadisWithBord(4, 2)",
       [](KRButton& b) {
         b.setCorRadisWithBord(4, 2);
         b.setTitleColor(ui::mainColor());
         b.setBorderNormalColor(ui::mainColor());
         b.setBorderHoverColor(ui::mainColor());
         b.setBorderHighlightColor(ui::mainColor());
         b.setTitleFontSize(14);
         b.setNoSep(true);
         b.setTitle("Add group");
       }},
  };
  // Three columns show only Normal, Hover and Pressed for KRButton. With three rows, r is then 4,
  // the row for the retry buttons.
  int r = addStateRows(grid, rows, 3, QSize(120, 36));
  grid->addWidget(caption("retry (radius 25)"), r, 0);
  for (int c = 0; c < 3; ++c) {
    auto* retry = inState<SWSTAnswerButton>(c, [](SWSTAnswerButton& b) {
      b.setNormalImage(ui::bundleImage("icon_refresh_"));
      b.setBackgroundNormalColor(Qt::white);
      b.setCanSelected(false);
      // Sets all four state corner radii through member pointers. A radius of 25 is half the
      // 50-pixel size set below, so the button is drawn round.
      for (auto set :
           {&SWSTAnswerButton::setCornerNormalRadius, &SWSTAnswerButton::setCornerHoverRadius,
            &SWSTAnswerButton::setCornerHighlightRadius, &SWSTAnswerButton::setCornerSelectedRadius})
        (b.*set)(25);
      b.setHasBorder(true);
    });
    retry->setFixedSize(50, 50);
    grid->addWidget(retry, r, c + 1, Qt::AlignHCenter);
  }
  // The first strip goes on the row after the retry buttons and the alternate strip on the row
  // below it, both spanning the three state columns.
  ++r;
  grid->addWidget(caption("control bar icons"), r, 0);
  grid->addWidget(controlStrip(false), r, 1, 1, 3);
  grid->addWidget(controlStrip(true), r + 1, 1, 1, 3);
  return card;
}

QWidget* GalleryWindow::buildTabsAndPad() {
  QGridLayout* grid = nullptr;
  QWidget* card = sectionCard(QStringLiteral("TabbarBtn and the TouchDownBtn pad"), &grid);
  const char* const tabs[][3] = {{"icon_device_mid_", "icon_device_color_", "Cameras"},
                                 {"icon_quad-screen_mid_", "icon_quad-screen_color_", "Quad"},
                                 {"icon_nine-screen_mid_", "icon_nine-screen_color_", "Nine"},
                                 {"icon_file_mid_", "icon_file_mid_", "Files"}};
  for (int row = 0; row < 2; ++row) {
    grid->addWidget(caption(row == 0 ? "selected: first" : "with titles"), row, 0);
    for (int i = 0; i < 4; ++i) {
      auto* tab = new ui::TabbarBtn();
      if (row == 1) tab->setText(tabs[i][2]);
      tab->setNormalImageName(tabs[i][0]);
      tab->setDownImageName(tabs[i][1]);
      // The test i == row selects the first tab in row 0 and the second tab in row 1.
      tab->setSelected(i == row);
      // The titled row is taller, 56 against 44, to leave room for the text.
      tab->setFixedSize(64, row == 0 ? 44 : 56);
      grid->addWidget(tab, row, i + 1, Qt::AlignHCenter);
    }
  }
  // The pan-tilt pad over a player: four arrows, the down arrow held.
  auto* player = panel(colorWithRGB(0x263238), QSize(160, 140));
  // The translucent pad sits 20 pixels in from each side and 10 from the top and bottom of the 160
  // by 140 player.
  auto* pad = panel(colorWithRGB(0xFFFFFF, 0.2), QSize(120, 120), player);
  pad->move(20, 10);
  const char* const arrows[][2] = {{"icon_direction_up_light_", "icon_direction_up_color_"},
                                   {"icon_direction_left_light_", "icon_direction_left_color_"},
                                   {"icon_direction_down_light_", "icon_direction_down_color_"},
                                   {"icon_direction_right_light_", "icon_direction_right_color_"}};
  // Top-left corners of the 28-pixel arrows, in tag order up, left, down, right. 46 + 14 = 60
  // centres an arrow on the 120-pixel pad, and 5 or 87 leaves 5 pixels to the edge.
  const QPoint places[] = {{46, 5}, {5, 46}, {46, 87}, {87, 46}};
  for (int tag = 0; tag < 4; ++tag) {
    auto* arrow = new ui::TouchDownBtn(pad);
    arrow->setTag(tag);
    arrow->setHasBorder(true);
    arrow->setCanSelected(false);
    arrow->setBackgroundNormalColor(Qt::white);
    arrow->setBackgroundSelectedColor(Qt::white);
    arrow->setCornerNormalRadius(14);
    arrow->setCornerHoverRadius(14);
    arrow->setCornerHighlightRadius(14);
    arrow->setNormalImage(ui::bundleImage(arrows[tag][0]));
    arrow->setHighlightImage(ui::bundleImage(arrows[tag][1]));
    arrow->setGeometry(QRect(places[tag], QSize(28, 28)));
    arrow->updateButtonApperaceWithState(0);
    // The down arrow is given state 2, the Pressed column of the state grids, after being drawn in
    // state 0.
    if (tag == 2) arrow->setButtonState(2);
  }
  grid->addWidget(caption("pan-tilt pad, down held"), 2, 0);
  grid->addWidget(player, 2, 1, 1, 4, Qt::AlignLeft);
  return card;
}

QWidget* GalleryWindow::buildOverlays() {
  QGridLayout* grid = nullptr;
  QWidget* card = sectionCard(QStringLiteral("KRLoadingView and KRNoDataView"), &grid);
  auto* under = new ui::BaseImageView();
  under->setImage(ui::ZLImage::defaultPlaceHolder());
  under->setImageScaling(ui::BaseImageView::Scaling::kAxesIndependently);
  under->setFixedSize(250, 200);
  // The loading view is a child of the picture and covers its whole rect, so it draws over the
  // image.
  auto* loading = new ui::KRLoadingView(under);
  loading->setGeometry(under->rect());
  // Its animation view is recorded so that animations() includes it as well.
  animations_ << loading->AnimationView();
  auto* empty = new ui::KRNoDataView();
  empty->setFixedSize(250, 270);
  grid->addWidget(caption("loading over a picture"), 0, 0);
  grid->addWidget(caption("empty camera list"), 0, 1);
  grid->addWidget(under, 1, 0, Qt::AlignTop);
  grid->addWidget(empty, 1, 1);
  return card;
}

QWidget* GalleryWindow::buildViews() {
  QGridLayout* grid = nullptr;
  QWidget* card = sectionCard(QStringLiteral("View bases and the popover"), &grid);
  auto* cover = new ui::BaseImageView();
  // The placeholder is scaled to the view's own 213 by 86 size before display.
  cover->setImage(ui::ZLImage::resizeImage1(ui::ZLImage::defaultPlaceHolder(), QSizeF(213, 86)));
  cover->setImageScaling(ui::BaseImageView::Scaling::kAxesIndependently);
  cover->setFixedSize(213, 86);
  grid->addWidget(caption("BaseImageView (placeholder)"), 0, 0);
  grid->addWidget(cover, 1, 0);

  auto* table = new ui::BaseTableView();
  // The model is parented to the table, so it is destroyed with the table. It holds up to six
  // country rows.
  table->setModel(new QStringListModel(countryRows(6), table));
  // Row 1 is made current so the table shows a selection. With fewer than two rows the index is
  // invalid and no row is current.
  table->setCurrentIndex(table->model()->index(1, 0));
  table->setFixedSize(213, 130);
  grid->addWidget(caption("BaseTableView (Esc only)"), 2, 0);
  grid->addWidget(table, 3, 0);

  auto* field = new ui::BaseTextFieldCell();
  field->setPlaceholderText(QStringLiteral("Search your country"));
  field->setFixedSize(213, 40);
  grid->addWidget(caption("BaseTextFieldCell"), 4, 0);
  grid->addWidget(field, 5, 0);

  auto* account = new KRButton();
  account->setCorRadisWithBord(4);
  account->setTitleFontSize(13);
  account->setNoSep(true);
  account->setTitle(QStringLiteral("Account"));
  account->setNormalImage(ui::bundleImage("icon_me_mid_"));
  account->setFixedSize(120, 36);
  // The KRButton is connected through the SWSTAnswerButton signal it inherits, and each trigger
  // opens the popover.
  connect(account, &SWSTAnswerButton::actionTriggered, this, [this] { openPopover(); });
  // Kept in a QPointer so openPopover can tell whether the button has since been destroyed.
  popoverButton_ = account;
  grid->addWidget(caption("popover beside its button"), 6, 0);
  grid->addWidget(account, 7, 0, Qt::AlignLeft);
  return card;
}

void GalleryWindow::openPopover() {
  // The popover and its content are built on the first call only and reused afterwards, so the
  // rows are never added twice.
  if (!popover_) {
    popover_ = new ui::Popover(this);
    auto* root = new ui::MyPopoverRootView();
    auto* rows = new QVBoxLayout(root);
    rows->setContentsMargins(12, 10, 12, 10);
    for (const auto& [icon, text] :
         {std::pair{"icon_me_mid_", "someone@example.com"}, std::pair{"icon_sign-out_", "Sign out"}}) {
      auto* row = new QHBoxLayout();
      auto* image = new ui::BaseImageView();
      image->setImage(ui::bundlePicture(icon));
      image->setFixedSize(24, 24);
      row->addWidget(image);
      row->addWidget(new QLabel(text));
      row->addStretch(1);
      rows->addLayout(row);
    }
    root->resize(220, 90);
    popover_->setContentViewController(root);
  }
  // Anchored to the button's own rect, in the button's coordinates. If the button is gone, the
  // popover stays built but is not shown.
  if (popoverButton_) popover_->showRelativeToRect(popoverButton_->rect(), popoverButton_);
}

QWidget* GalleryWindow::buildAnimationsAndColours() {
  QGridLayout* grid = nullptr;
  QWidget* card = sectionCard(QStringLiteral("Animations and colours"), &grid);
  struct Shown {
    const char* name;
    QColor background;
    int side;
  };
  const Shown shown[] = {{"ZQCPlaying.json", colorWithRGB(0x263238, 0.4), 24},
                         {"ZQCtess_loading.json", Qt::white, 40},
                         {"ZQCTess_loading_w", colorWithRGB(0x263238), 70}};
  for (int i = 0; i < 3; ++i) {
    auto* back = panel(shown[i].background, QSize(80, 80));
    auto* view = new ui::LottieAnimationView(shown[i].name, back);
    view->setContentMode(ui::LottieAnimationView::ContentMode::kAspectFill);
    view->setLoopAnimation(true);
    // Centres each animation in its 80-pixel panel. For example, a side of 24 gives an offset of
    // (80 - 24) / 2 = 28 on both axes.
    view->setGeometry((80 - shown[i].side) / 2, (80 - shown[i].side) / 2, shown[i].side, shown[i].side);
    view->play();
    // Every animation loops, starts at once, and is recorded so animations() can report it.
    animations_ << view;
    grid->addWidget(back, 0, i, Qt::AlignHCenter);
    grid->addWidget(caption(shown[i].name), 1, i, Qt::AlignHCenter);
  }
  const std::pair<QColor, const char*> colours[] = {
      {ui::mainColor(), "mainColor"},       {ui::mainColorWithAlpha(0.5), "main 0.5"},
      {colorWithRGB(0x393E40), "0x393E40"}, {colorWithRGB(0x263238), "0x263238"},
      {colorWithRGB(0x223239), "0x223239"}, {colorWithRGB(0xCFD8DC), "0xCFD8DC"},
      {colorWithRGB(0x95A5AD), "0x95A5AD"}, {ui::colorWithRGBA(0x80FF0000), "RGBA 0x80FF0000"},
      {colorWithRGB(0xF2F3FA), "0xF2F3FA"}};
  int i = 0;
  for (const auto& [colour, name] : colours) {
    // Swatches fill rows of three from grid row 2, under the animation captions. The fifth colour
    // (i = 4) lands at row 3, column 1.
    grid->addWidget(swatch(colour, name), 2 + i / 3, i % 3, Qt::AlignHCenter);
    ++i;
  }
  return card;
}

QWidget* GalleryWindow::buildImages() {
  QGridLayout* grid = nullptr;
  QWidget* card = sectionCard(QStringLiteral("Bundled images"), &grid);
  grid->setHorizontalSpacing(4);
  const QStringList names = ui::bundleImageNames();
  // Images fill an 18-column grid in the order bundleImageNames returns them; index 20, for
  // example, lands at row 1, column 2.
  constexpr int kColumns = 18;
  int i = 0;
  for (const QString& name : names) {
    // Light and white icons are drawn for the dark bars.
    const bool dark = name.contains("_dark") || name.contains("white") || name == "camera_detail";
    // Names matching the dark rule above get the dark tile, and all others get the light one.
    auto* tile = panel(dark ? colorWithRGB(0x393E40) : colorWithRGB(0xF7F8F9), QSize(68, 46));
    auto* image = new ui::BaseImageView(tile);
    image->setImage(ui::bundlePicture(name));
    // The image is inset 2 pixels on every side of the 68 by 46 tile.
    image->setGeometry(2, 2, 64, 42);
    auto* cell = new QWidget();
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(tile, 0, Qt::AlignHCenter);
    QString shortName = name;
    // Every occurrence of "icon_" is dropped to shorten the caption, which is then set in the
    // size-8 system font.
    shortName.replace("icon_", "");
    QLabel* label = caption(shortName);
    label->setFont(ui::systemFont(8));
    column->addWidget(label, 0, Qt::AlignHCenter);
    grid->addWidget(cell, i / kColumns, i % kColumns);
    ++i;
  }
  return card;
}

}  // namespace norvale::gallery
