// PaletteWindow: the palette tool window "パレット". It attaches the palette panel model to the
// active view's document, shows the bank bar above the 16 x 16 entry grid, and answers the
// commands of the palette menu (and its popup on the grid) with their dialogs and previews.
// Colour and bank drags leave through one place that marks the document as the drag's origin.
#pragma once

#include <QDockWidget>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/frame/command_target.h"
#include "app/palette/pal_dialogs.h"
#include "app/view/image_view.h"
#include "editing/pal_panel.h"

class BankBar;
class CQuovoDoc;
class ImageView;
class MainWindow;
class PalGridWidget;
class QLabel;
class QMimeData;

class PaletteWindow : public QDockWidget, public ICommandTarget {
  Q_OBJECT
 public:
  explicit PaletteWindow(MainWindow& main);
  ~PaletteWindow() override;

  // Follows the view (its document and current bank); null detaches.
  void Attach(ImageView* view);
  // The main window goes: no document, no more calls back into it.
  void Shutdown();
  // The document goes: the panel lets go of it first.
  void DocumentClosing(CQuovoDoc* doc);

  CPalPanelModel& Panel() { return m_panel; }
  ImageView* View() const { return m_view; }
  MainWindow& Main() const { return m_main; }
  PalGridWidget* Grid() const { return m_grid; }
  BankBar* Banks() const { return m_banks; }
  // The display mode in effect (0 RGB, 1 alpha, 2 RGB and alpha; 0 without alpha).
  int DispMode() const;
  // Whether palette commands can run (a document with a usable palette is attached).
  bool Usable() const;

  // After a change of the panel's document: the grid, the bank bar, every view and the menus.
  void Changed();
  // After a change of the selection or the bank only.
  void Redraw();
  // Shows the entry under the pointer (-1: none) in the information window.
  void ShowHoverEntry(int entry);

  // A drag of `data` from `source`; the attached document is its origin while it runs.
  Qt::DropAction RunDrag(QMimeData* data, QWidget* source);
  CQuovoDoc* DragOrigin() const { return m_dragOrigin; }
  // Whether a data object carries colours or a bank.
  static bool IsPaletteDrag(const QMimeData* data);
  // Tests replace the system's drag loop and the dialogs.
  using DragRunner = std::function<Qt::DropAction(QMimeData* data, QWidget* source)>;
  void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
  void SetDialogs(IPalDialogs* dialogs) { m_dialogs = dialogs ? dialogs : &m_qtDialogs; }

  // A click on an entry without keys: it becomes the pen colour and index.
  void TakePenFrom(int entry);
  void PopupMenu(const QPoint& globalPos);

  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CmdUi& ui) override;

 private:
  void ChangeColour();
  void ToneAdjust();
  void Gradient();
  void Sort();
  void Rotate();
  void Unify();
  void DeleteColours(int commandId);
  void ColourCount();
  void BankCount();
  void LoadBanks();
  void SaveBanks();
  void CopyColours();
  void PasteColours();

  MainWindow& m_main;
  CPalPanelModel m_panel;
  QPointer<ImageView> m_view;
  PalGridWidget* m_grid;
  BankBar* m_banks;
  QLabel* m_selInfo;
  int m_dispMode = 0;
  CQuovoDoc* m_dragOrigin = nullptr;
  DragRunner m_dragRunner;
  QtPalDialogs m_qtDialogs;
  IPalDialogs* m_dialogs = &m_qtDialogs;
  // Settings the dialogs keep while the program runs.
  PalGradientPrm m_gradient;
  PalSortPrm m_sort;
  PalUnifyPrm m_unify;
  PalDeletePrm m_delete;
  PalToneValues m_tone;
  int m_rotateAmount = 0;
  CColSel m_rotateSel{0};
  bool m_rotateBankOnly = true;
  bool m_rotatePreview = true;
  bool m_loadReplace = true;
  bool m_saveAll = true;
  std::string m_bankPath;
  int m_bankLoadFilter = 0;
  int m_bankSaver = -1;
};
