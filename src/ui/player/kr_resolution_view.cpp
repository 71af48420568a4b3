/*
 * Implements the drop-up quality picker. loadCameraParamWithCameraID resets the picker and reads
 * the camera's quality list from the queries service. It then picks the stored choice or the
 * camera default, and loadResolution puts that choice's name on the main button. A click on the
 * main button runs toggleAction, which makes the item buttons once per load, titles them with the
 * qualities other than the selected one and grows the widget upward. An item click goes through
 * SelAction to the didSel_ handler and closes the column, and every size change passes through
 * layoutButtons, which stacks the items above the main button at the bottom.
 */
#include "ui/player/kr_resolution_view.h"

#include "account/camera_status_manager.h"
#include "devices/play_view_queries.h"
#include "ui/color.h"
#include "ui/kr_button.h"

namespace norvale::ui {
namespace {

constexpr std::uint32_t kSlate = 0x263238;

// Main and item buttons share the title font, white text and corner radius; only the background
// differs, translucent white for the main button and translucent slate for items.
void styleButton(KRButton* button, const QColor& background) {
  button->setTitleFontSize(12);
  button->setTitleColor(Qt::white);
  button->setCorRadis(2);
  button->setBgColor(background);
  button->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
}

}  // namespace

KRResolutionView::KRResolutionView(QWidget* parent, devices::PlayViewQueries* queries,
                                   account::CameraStatusManager* store)
    : QWidget(parent),
      queries_(queries ? *queries : devices::PlayViewQueries::sharedInstance()),
      store_(store ? *store : account::CameraStatusManager::shareInstance()) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Starts closed, one pixel taller than a button: with width 60, layoutButtons puts the main
  // button at left (60 - 48) / 2 = 6 and top 25 - 24 = 1.
  resize(60, kClosedHeight);
  // Calling SelBtn here creates and lays out the main button at once; loadResolution later
  // replaces this placeholder title.
  SelBtn()->setTitle(QStringLiteral("11"));
}

KRResolutionView::KRResolutionView(const std::string& cameraID, QWidget* parent,
                                   devices::PlayViewQueries* queries, account::CameraStatusManager* store)
    : KRResolutionView(parent, queries, store) {
  // The id is set after delegation and nothing is loaded until loadCameraParamWithCameraID runs.
  cameraID_ = cameraID;
}

KRButton* KRResolutionView::SelBtn() {
  // Made lazily on first access, so every caller, the constructor included, gets the same button,
  // owned by this widget through Qt parenting.
  if (!selBtn_) {
    selBtn_ = new KRButton(this);
    styleButton(selBtn_, colorWithRGB(0xFFFFFF, 0.4));
    connect(selBtn_, &SWSTAnswerButton::actionTriggered, this, [this] { toggleAction(); });
    layoutButtons();
  }
  return selBtn_;
}

void KRResolutionView::loadCameraParamWithCameraID(const std::string& id) {
  show();
  setPickerHeight(kClosedHeight);
  isExpand_ = false;
  // Item buttons built for the previous list are deleted and haveItems_ is cleared, so the next
  // opening builds buttons for the new list.
  for (KRButton* button : btnArray_) delete button;
  btnArray_.clear();
  haveItems_ = false;
  cameraID_ = id;
  // A camera with no known list gives an empty vector: the title becomes empty and opening shows
  // no items.
  resolutionArray_ = queries_.getCameraReslutionArray(id).value_or(std::vector<camera::QualityModel>{});
  std::optional<std::string> number = store_.readResolutionWithDid(id);
  // A stored choice wins over the camera's default; if neither exists, the selection stays empty
  // and the main button's title is empty.
  if (!number) number = queries_.getDefaultCameraReslutionNum(id);
  loadResolution(number);
}

void KRResolutionView::loadResolution(const std::optional<std::string>& number) {
  selectedQuliNum_ = number;
  SelBtn()->setTitle(QString::fromStdString(getResolutionName(number)));
}

std::string KRResolutionView::getResolutionName(const std::optional<std::string>& number) const {
  if (!number) return {};
  // Linear search by number; the first match's quality text is returned, and an unknown number
  // gives an empty string.
  for (const auto& q : resolutionArray_)
    if (q.number == *number) return q.quality;
  return {};
}

std::vector<camera::QualityModel> KRResolutionView::getAvliableTitleList() const {
  std::vector<camera::QualityModel> out;
  for (const auto& q : resolutionArray_)
    if (!selectedQuliNum_ || q.number != *selectedQuliNum_) out.push_back(q);
  return out;
}

void KRResolutionView::toggleAction() {
  if (isExpand_) {
    setPickerHeight(kClosedHeight);
    isExpand_ = false;
    return;
  }
  const auto available = getAvliableTitleList();
  if (!haveItems_) makeItemButtons(available.size());
  // Made once per load: a longer list later has no button for its extra entries.
  for (std::size_t k = 0; k < available.size() && k < btnArray_.size(); ++k)
    btnArray_[k]->setTitle(QString::fromStdString(available[k].quality));
  // Fits the items, the main button and the gap: with 3 other qualities, 24 × (3 + 1) + 5 = 101.
  // setPickerHeight keeps the bottom fixed, so the column grows upward.
  setPickerHeight(kButtonHeight * (static_cast<int>(available.size()) + 1) + kColumnGap);
  isExpand_ = true;
}

void KRResolutionView::SelAction(int tag) {
  const auto available = getAvliableTitleList();
  // A tag indexes the current available list, so tag 0 is the first quality that is not selected;
  // an out-of-range tag or a missing handler does nothing.
  if (tag < 0 || static_cast<std::size_t>(tag) >= available.size() || !didSel_) return;
  // The handler gets only the number; selectedQuliNum_ stays as it was until the host calls
  // loadResolution.
  didSel_(available[static_cast<std::size_t>(tag)].number);
  if (isExpand_) toggleAction();
}

void KRResolutionView::makeItemButtons(std::size_t count) {
  haveItems_ = true;
  for (std::size_t k = 0; k < count; ++k) {
    auto* button = new KRButton(this);
    styleButton(button, colorWithRGB(kSlate, 0.6));
    // The tag is the button's position in btnArray_, which SelAction maps back to the same
    // position in the available list.
    button->setTag(static_cast<std::int64_t>(k));
    connect(button, &SWSTAnswerButton::actionTriggered, this,
            [this](SWSTAnswerButton* sender) { SelAction(static_cast<int>(sender->tag())); });
    button->show();
    btnArray_.push_back(button);
  }
  layoutButtons();
}

void KRResolutionView::setPickerHeight(int h) {
  // Keeps the bottom edge where it was: a picker at y 100 with height 25 that opens to 101 moves
  // to y 24.
  const int bottom = y() + height();
  setGeometry(x(), bottom - h, width(), h);
  layoutButtons();
}

void KRResolutionView::resizeEvent(QResizeEvent*) { layoutButtons(); }

void KRResolutionView::layoutButtons() {
  const int left = (width() - kButtonWidth) / 2;
  // The main button sits at the bottom, centred; item k sits a gap and k + 1 button heights above
  // it. With height 101: main top 77, then items at 48, 24 and 0.
  const int mainTop = height() - kButtonHeight;
  if (selBtn_) selBtn_->setGeometry(left, mainTop, kButtonWidth, kButtonHeight);
  for (std::size_t k = 0; k < btnArray_.size(); ++k) {
    const int top = mainTop - kColumnGap - kButtonHeight * static_cast<int>(k + 1);
    btnArray_[k]->setGeometry(left, top, kButtonWidth, kButtonHeight);
  }
}

}  // namespace norvale::ui
