// ImageView: one scrolling window onto a document's image. It keeps its own state (zoom,
// level, bank, display mode, blend type, bilinear sampling), paints only the visible area
// through the shared renderer, builds its title and status texts and answers the view
// commands. Several views may show one document; the document tells each of them to update.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

#include "app/frame/command_target.h"
#include "document/doc_ui.h"
#include "shell/view_geometry.h"
#include "shell/view_render.h"
#include "shell/view_state.h"

class AppContext;
class CQuovoDoc;
class ViewToolInput;

class ImageView : public QAbstractScrollArea, public IDocView, public ICommandTarget {
  Q_OBJECT
 public:
  ImageView(AppContext& app, CQuovoDoc& doc, int viewId, int windowNo, QWidget* parent = nullptr);
  ~ImageView() override;

  CQuovoDoc& Document() const { return m_doc; }
  AppContext& App() const { return m_app; }
  const ViewState& State() const { return m_state; }
  int WindowNo() const { return m_windowNo; }

  // IDocView
  int ViewId() const override { return m_id; }
  int CurrentLevel() const override { return m_state.level; }
  int CurrentBank() const override { return m_state.bank; }
  void ShowLevel(int level, bool force) override;
  void FrameFitViewSize(bool flag) override;
  void UpdateView(int64_t hint1, int64_t hint2, int64_t hint3) override;

  // ICommandTarget
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CmdUi& ui) override;

  void SetZoom(int zoom, const QPoint* anchor = nullptr, bool force = false, bool centre = false);
  void SetBank(int bank);
  // The largest zoom at which the whole image fits the viewport.
  int FitZoom() const;
  // The client area the view has without scroll bars.
  QSize FullClientSize() const;
  // Sizes the child frame to the picture and its margins at the current zoom, within the MDI
  // area (a side cut to the area gets its scroll bar). `cascade` >= 0 places a new frame at
  // that step of the cascade first; otherwise the frame keeps its corner where it can.
  void ResizeFrameToImage(int cascade = -1);

  QString TitleText() const;
  QString StatusText(int levelUnderPointer) const;
  // Size of the layout at the given zoom (all levels side by side or the shown level).
  QSize LayoutSize(int zoom) const;
  // Document position and level under a viewport point; level -1 when outside every level.
  int LevelAt(const QPoint& viewportPoint, QPoint& levelPos) const;
  // Window point of the layout's top-left corner.
  QPoint Origin() const;
  // The drawing tools' handling of this view's pointer and keys.
  ViewToolInput* ToolInput() const { return m_toolInput; }

 signals:
  // The pointer moved over the view: level -1 when it is over no level.
  void pointerMoved(ImageView* view, int level, QPoint pos);
  // The title changed (the frame shows it).
  void titleChanged(const QString& title);
  // The number of levels changed (the frame refills its level list).
  void levelsChanged();
  void activated(ImageView* view);
  void contextMenuAt(ImageView* view, QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  RenderParams Params() const;
  ViewGeometry Geometry() const;
  void UpdateScrollRange();
  // Width of a scroll bar across its length.
  int ScrollBarExtent() const;
  // Everything that follows a change of the view state: scroll range, title, repaint.
  void StateChanged();
  void RefreshTitle();

  AppContext& m_app;
  CQuovoDoc& m_doc;
  // Command groups in files of their own (reduction, image operations, palette, tools).
  std::vector<std::unique_ptr<ICommandTarget>> m_groups;
  int m_id;
  int m_windowNo;
  ViewState m_state;
  ViewToolInput* m_toolInput = nullptr;
};
