// The colour-reduction settings sheet: a tree of pages beside the page shown, the settings
// file page, and OK / Cancel / "減色開始(&S)".
#include "app/reduce/col_rdct_sheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/frame/app_context.h"
#include "app/reduce/col_rdct_sheet_pages.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_prm.h"
#include "reduce/rdct_refine_prm.h"
#include "settings/settings_target.h"

namespace {

// Page 10: "設定の読込と保存", over the values the other pages show.
class CrsPage : public ColRdctSheetPage {
 public:
  // The page keeps no values of its own: `collect` returns what all the pages show now, and `show`
  // loads a record into every page, so its three buttons act on the whole sheet.
  CrsPage(SheetShared& s, std::function<CColRdctPrm()> collect, std::function<void(const CColRdctPrm&)> show)
      : ColRdctSheetPage(s, "設定の読込と保存"), m_collect(std::move(collect)), m_show(std::move(show)) {
    auto* layout = new QVBoxLayout(this);
    auto* load = new QPushButton(QStringLiteral("設定の読み込み(&L)"), this);
    auto* save = new QPushButton(QStringLiteral("設定の保存(&S)"), this);
    auto* init = new QPushButton(QStringLiteral("設定の初期化(&I)"), this);
    for (QPushButton* b : {load, save, init}) {
      b->setMinimumWidth(180);
      layout->addWidget(b, 0, Qt::AlignLeft);
    }
    layout->addStretch();
    connect(load, &QPushButton::clicked, this, [this] { LoadFile(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveFile(); });
    // Initialising resets a copy of the current values with Init and shows it; `prm` itself is
    // only written when the sheet closes with OK or start.
    connect(init, &QPushButton::clicked, this, [this] {
      CColRdctPrm p = m_collect();
      p.Init();
      m_show(p);
    });
  }
  // With empty Load and Store, Collect and Show pass over this page unchanged.
  void Load(const CColRdctPrm&) override {}
  void Store(CColRdctPrm&) const override {}

 private:
  // Returns an empty string when the dialog is cancelled or nothing is selected. Otherwise it
  // remembers the chosen file's folder for the next reduction-settings dialog. In save mode any
  // name is accepted and "crs" is added when the name has no suffix.
  QString Ask(bool save) {
    AppContext& app = m_shared.app;
    const QString start = QString::fromStdString(app.FileDialogFolder(FileKind::ReductionSettings));
    QFileDialog dlg(this, save ? QStringLiteral("設定の保存") : QStringLiteral("設定の読み込み"), start,
                    QStringLiteral("*.crs (*.crs)"));
    dlg.setObjectName(QStringLiteral("crsFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("crs"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    const QString path = dlg.selectedFiles().first();
    app.RememberFileDialogFolder(FileKind::ReductionSettings, path.toStdString());
    return path;
  }
  void LoadFile() {
    const QString path = Ask(false);
    if (path.isEmpty()) return;
    // The file is read into a copy of the current values, and only a successful read reaches the
    // pages.
    CColRdctPrm p = m_collect();
    // A file that cannot be read changes nothing and says nothing.
    if (p.LoadCrs(path.toStdString())) m_show(p);
  }
  void SaveFile() {
    const QString path = Ask(true);
    if (path.isEmpty()) return;
    // Saves the values the pages show now, not those the sheet opened with. A failed write is
    // reported through the application's message box as a warning.
    if (!m_collect().SaveCrs(path.toStdString()))
      m_shared.app.Messages().Show(SettingsSaveFailure(path.toStdString(), kCrsFmtType), "",
                                   MSG_OK | MSG_ICONWARNING);
  }

  std::function<CColRdctPrm()> m_collect;
  std::function<void(const CColRdctPrm&)> m_show;
};

class ColRdctSheet : public QDialog {
 public:
  // Only with `offerStart` are the refinement choices read from the application's store and marked
  // as offered. Without it, ColNumPage adds no refinement boxes and StoreRefine writes nothing.
  ColRdctSheet(QWidget* parent, AppContext& app, const CColRdctPrm& prm, const CImgInf* image, int bank,
               bool offerStart)
      : QDialog(parent), m_shared{app, image, bank, 256, {}}, m_base(prm) {
    if (offerStart) {
      CRdctRefinePrm refine;
      refine.LoadAppDefault(&app.Store());
      m_shared.offerRefine = true;
      m_shared.refine = refine.Enabled();
      m_shared.best = refine.Best();
    }
    setObjectName(QStringLiteral("colRdctSheet"));
    setWindowTitle(QStringLiteral("減色設定"));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("pageTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_stack = new QStackedWidget(this);
    auto* right = new QVBoxLayout;
    m_caption = new QLabel(this);
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    right->addWidget(m_caption);
    right->addWidget(m_stack, 1);
    body->addWidget(m_tree);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    // Sends the live colour count to every page, including the one that changed it. It is assigned
    // before the pages exist, so each page can call it from then on.
    m_shared.colNumChanged = [this] {
      for (ColRdctSheetPage* p : m_pages) p->OnColNum(m_shared.liveColNum);
    };
    using Factory = ColRdctSheetPage* (*)(SheetShared&);
    // Order matters: a page's position here is its index in the stack and the number stored in its
    // tree item. The seventh page (index 6) becomes the parent for the titles after it.
    const Factory factories[] = {MakeColNumPage, MakePriorityPage,   MakeDitherPage,
                                 MakeFixPalPage, MakeAlphaPage,      MakeNukiPage,
                                 MakeGroupPage,  MakeGroupCountPage, MakeImpRectPage};
    for (Factory make : factories) m_pages.push_back(make(m_shared));
    m_pages.push_back(new CrsPage(
        m_shared, [this] { return Collect(); }, [this](const CColRdctPrm& p) { Show(p); }));
    QTreeWidgetItem* groupItem = nullptr;
    for (int i = 0; i < int(m_pages.size()); ++i) {
      ColRdctSheetPage* page = m_pages[size_t(i)];
      m_stack->addWidget(page);
      const QString title = page->Title();
      // A title with "::" goes under the index-6 item, shown as the part after "::"; "A::B"
      // appears as "B". Before that item exists, such a title stays top-level with its full text.
      // The caption still shows the full title.
      const int sep = title.indexOf(QStringLiteral("::"));
      QTreeWidgetItem* item = sep >= 0 && groupItem ? new QTreeWidgetItem(groupItem, {title.mid(sep + 2)})
                                                    : new QTreeWidgetItem(m_tree, {title});
      item->setData(0, Qt::UserRole, i);
      if (i == 6) groupItem = item;
    }
    m_tree->expandAll();
    // The tree's width is its widest text, plus one indentation for child rows, plus another
    // indentation and 24 pixels of margin.
    int widest = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
      widest = std::max(widest, m_tree->fontMetrics().horizontalAdvance((*it)->text(0)) +
                                    ((*it)->parent() ? m_tree->indentation() : 0));
    m_tree->setFixedWidth(widest + m_tree->indentation() + 24);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item) ShowPage(item->data(0, Qt::UserRole).toInt());
    });

    auto* buttons = new QDialogButtonBox(this);
    if (offerStart) {
      auto* start = buttons->addButton(QStringLiteral("減色開始(&S)"), QDialogButtonBox::ActionRole);
      start->setObjectName(QStringLiteral("startReduction"));
      // Start closes with its own result, so the caller can tell it from OK. Reject yields
      // QDialog::Rejected, which is 0, the same as RDCTSHEET_CANCEL.
      connect(start, &QPushButton::clicked, this, [this] { done(RDCTSHEET_START); });
    }
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(RDCTSHEET_OK); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Loads `prm` only after every page exists, so each page receives it and the count broadcast.
    // Selecting the first item triggers ShowPage(0) through currentItemChanged.
    Show(prm);
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
  }

  // Keeps the refinement choice in the per-user store (when the sheet offered it).
  void StoreRefine() const {
    // Reads the stored record first so its other fields survive, then overwrites only the refine
    // and quality choices.
    if (!m_shared.offerRefine) return;
    CRdctRefinePrm refine;
    refine.LoadAppDefault(&m_shared.app.Store());
    refine.m_nRefine = m_shared.refine ? 1 : 0;
    refine.m_nQuality = m_shared.best ? RDCT_QUALITY_BEST : RDCT_QUALITY_STANDARD;
    refine.SaveAppDefault(&m_shared.app.Store());
  }

  // Every page's values over the record the sheet was opened on, page by page in order.
  CColRdctPrm Collect() const {
    // Starts from m_base, so fields no page stores keep the opened, loaded or initialised values.
    // Pages store in order, so a later page wins on a shared field. The group layout is then
    // derived from the final count.
    CColRdctPrm p = m_base;
    for (const ColRdctSheetPage* page : m_pages) page->Store(p);
    p.DeriveGroupLayout(p.m_nOutColNum);
    return p;
  }

 private:
  void Show(const CColRdctPrm& p) {
    // Replacing m_base makes Collect keep the fields of a loaded or initialised record that no
    // page shows.
    m_base = p;
    for (ColRdctSheetPage* page : m_pages) page->Load(p);
    m_shared.colNumChanged();
  }
  void ShowPage(int i) {
    m_stack->setCurrentIndex(i);
    m_caption->setText(m_pages[size_t(i)]->Title());
  }

  SheetShared m_shared;
  CColRdctPrm m_base;
  std::vector<ColRdctSheetPage*> m_pages;
  QTreeWidget* m_tree;
  QStackedWidget* m_stack;
  QLabel* m_caption;
};

}  // namespace

int EditColRdctSettings(QWidget* parent, AppContext& app, CColRdctPrm& prm, bool offerStart) {
  return EditColRdctSettings(parent, app, prm, nullptr, 0, offerStart);
}

int EditColRdctSettings(QWidget* parent, AppContext& app, CColRdctPrm& prm, const CImgInf* image, int bank,
                        bool offerStart) {
  ColRdctSheet sheet(parent, app, prm, image, bank, offerStart);
  const int result = sheet.exec();
  // Escape, the close box and Cancel all land here, and `prm` is left untouched. Collect and
  // StoreRefine run only after OK or start, while the sheet still exists.
  if (result != RDCTSHEET_OK && result != RDCTSHEET_START) return RDCTSHEET_CANCEL;
  prm = sheet.Collect();
  sheet.StoreRefine();
  return result;
}
