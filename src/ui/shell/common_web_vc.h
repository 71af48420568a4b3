#pragma once
// One web page inside the application: the privacy policy or the terms of
// use. An empty address with the title exactly "Privacy" or "Terms of Use"
// falls back to that page on the documents host; any other empty address
// loads nothing. Certificates of the cloud's own hosts are held to the
// cloud's pinned keys, as every other cloud request is. Main thread only.
#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace norvale::ui {

class CommonWebVC : public QWidget {
  Q_OBJECT
 public:
  CommonWebVC(const QString& title, const QString& url, QWidget* parent = nullptr);

  // The address parsed from the text, with the fallback, loaded into the view.
  void loadUrl(const QString& url);
  // The address the fallback rule gives for `url` under `title`; empty: none.
  static QUrl pageAddress(const QString& title, const QString& url);

  const QString& windowTitleText() const { return windowTitle_; }
  const QUrl& URL() const { return url_; }
  QWebEngineView* webView() const { return webView_; }
  // Whether a page has finished loading without error.
  bool loadedOnce() const { return loadedOnce_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString windowTitle_;
  QUrl url_;
  QWebEngineView* webView_ = nullptr;
  bool loadedOnce_ = false;
};

}  // namespace norvale::ui
