#pragma once
// The drop-up quality picker beside a player's buttons: its main button
// names the selected quality; a click opens a column of the other qualities
// above it, and choosing one hands its number to the host and closes the
// column. The picker neither stores nor applies a choice and keeps its
// selection until the host calls loadResolution.
//
// The host pins the bottom edge: opening or closing moves only the top edge.
// Main thread only.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "camera/quality_model.h"

namespace norvale::account {
class CameraStatusManager;
}
namespace norvale::devices {
class PlayViewQueries;
}

namespace norvale::ui {

class KRButton;
class SWSTAnswerButton;

class KRResolutionView : public QWidget {
  Q_OBJECT
 public:
  using DidSel = std::function<void(const std::string& number)>;
  static constexpr int kClosedHeight = 25;
  static constexpr int kButtonWidth = 48;
  static constexpr int kButtonHeight = 24;
  static constexpr int kColumnGap = 5;

  // Null services take the process's own.
  explicit KRResolutionView(QWidget* parent = nullptr, devices::PlayViewQueries* queries = nullptr,
                            account::CameraStatusManager* store = nullptr);
  KRResolutionView(const std::string& cameraID, QWidget* parent = nullptr,
                   devices::PlayViewQueries* queries = nullptr,
                   account::CameraStatusManager* store = nullptr);

  void loadCameraParamWithCameraID(const std::string& id);
  void loadResolution(const std::optional<std::string>& number);
  std::string getResolutionName(const std::optional<std::string>& number) const;
  std::vector<camera::QualityModel> getAvliableTitleList() const;
  void toggleAction();
  void SelAction(int tag);
  void setDidSel(DidSel handler) { didSel_ = std::move(handler); }

  bool isExpand() const { return isExpand_; }
  const std::string& cameraID() const { return cameraID_; }
  const std::optional<std::string>& selectedQuliNum() const { return selectedQuliNum_; }
  KRButton* SelBtn();
  // The item buttons made since the last load (shown or not).
  const std::vector<KRButton*>& itemButtons() const { return btnArray_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setPickerHeight(int height);
  void makeItemButtons(std::size_t count);
  void layoutButtons();

  devices::PlayViewQueries& queries_;
  account::CameraStatusManager& store_;
  KRButton* selBtn_ = nullptr;
  std::vector<camera::QualityModel> resolutionArray_;
  std::vector<KRButton*> btnArray_;
  bool haveItems_ = false;
  std::optional<std::string> selectedQuliNum_;
  bool isExpand_ = false;
  std::string cameraID_;
  DidSel didSel_;
};

}  // namespace norvale::ui
