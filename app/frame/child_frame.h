// ChildFrame: an MDI child window holding one image view and, while the document has more
// than one level, a tool bar with the level list.
#pragma once

#include <QMdiSubWindow>

class CQuovoDoc;
class ImageView;
class MainWindow;
class QComboBox;
class QToolBar;

class ChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  ChildFrame(MainWindow& main, ImageView* view);

  ImageView* View() const { return m_view; }
  CQuovoDoc* Document() const { return m_doc; }
  QComboBox* LevelList() const { return m_levels; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RefillLevels();

  MainWindow& m_main;
  ImageView* m_view;
  CQuovoDoc* m_doc;
  QToolBar* m_bar;
  QComboBox* m_levels;
};
