// OptionsSheet: the options sheet "環境設定" with its five pages (alpha, background, grid,
// other, plug-ins). It edits a copy of the options; Cancel leaves it untouched.
#pragma once

#include <QDialog>
#include <memory>

#include "settings/env_options.h"

class AppContext;
class QTabWidget;

class OptionsSheet : public QDialog {
  Q_OBJECT
 public:
  enum Page { kPageAlpha = 0, kPageBackground = 1, kPageGrid = 2, kPageOther = 3, kPagePlugins = 4 };

  OptionsSheet(AppContext& app, const CEnvOpt& options, int page, QWidget* parent);
  ~OptionsSheet() override;
  // The edited values (what OK hands back).
  CEnvOpt Edited() const;

  // Shows the sheet on `options`; on OK the edited values are written back and true returned.
  static bool Edit(QWidget* parent, AppContext& app, CEnvOpt& options, int page);

 private:
  struct Controls;
  AppContext& m_app;
  CEnvOpt m_options;
  QTabWidget* m_tabs;
  std::unique_ptr<Controls> m_c;
};
