// ToolWindow: the tool window. Eight tool buttons (hand, zoom, pen, line, rectangle, filled
// rectangle, eyedropper, important region), the three drawing-channel buttons, the pen colour
// and index as text and the pen-colour button. It edits the application's ToolState; the views
// read it at each press. A double click on the zoom tool also sets the active view to 100 %.
#pragma once

#include <QDockWidget>
#include <functional>

#include "shell/tool_state.h"

class CColBtn;
class QAbstractButton;
class QButtonGroup;
class QLabel;

class ToolWindow : public QDockWidget {
  Q_OBJECT
 public:
  ToolWindow(ToolState& tools, QWidget* parent);

  // How the window reaches the views: runs a command through the main window's routing, and
  // tells whether a document view is active.
  void SetCommandRunner(std::function<void(int)> run, std::function<bool()> hasView);
  // Shows the state again (after the eyedropper changed the pen).
  void Refresh();

  QAbstractButton* ToolButton(int id) const;
  QAbstractButton* ChannelButton(int id) const;
  CColBtn* PenButton() const { return m_penButton; }
  QString PenText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PenButtonClicked();

  ToolState& m_tools;
  QButtonGroup* m_toolGroup;
  QButtonGroup* m_channelGroup;
  QLabel* m_penText;
  CColBtn* m_penButton;
  std::function<void(int)> m_run;
  std::function<bool()> m_hasView;
};
