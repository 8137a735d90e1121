// The options sheet edits a copy: its controls start from the options, enable only what the
// chosen types use, and hand back exactly what was changed.
#include "app/options/options_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "app/gui_fixture.h"

namespace {

using OptionsTest = GuiTest;

QRadioButton* Radio(QWidget& w, const char* text) {
  for (QRadioButton* r : w.findChildren<QRadioButton*>())
    if (r->text() == QString::fromUtf8(text)) return r;
  return nullptr;
}

TEST_F(OptionsTest, PagesStartFromTheOptionsAndReturnTheEdits) {
  CEnvOpt options;  // the defaults: alpha 255, two-colour tiles of 8, grid 16
  OptionsSheet sheet(*app, options, OptionsSheet::kPageBackground, window.get());
  auto* tabs = sheet.findChild<QTabWidget*>();
  ASSERT_EQ(tabs->count(), 5);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("アルファ設定"));
  EXPECT_EQ(tabs->tabText(4), QStringLiteral("プラグイン"));
  EXPECT_EQ(tabs->currentIndex(), OptionsSheet::kPageBackground);
  // Nothing touched: the same record comes back.
  EXPECT_TRUE(sheet.Edited() == options);

  const auto spins = sheet.findChildren<QSpinBox*>();
  QSpinBox* userAlpha = nullptr;
  QSpinBox* tileSize = nullptr;
  for (QSpinBox* s : spins) {
    if (s->maximum() == 255) userAlpha = s;
    if (s->maximum() == 512) tileSize = s;
  }
  ASSERT_TRUE(userAlpha && tileSize);
  EXPECT_FALSE(userAlpha->isEnabled());
  EXPECT_TRUE(tileSize->isEnabled());
  EXPECT_EQ(tileSize->value(), 8);

  Radio(sheet, "不透明のアルファ値を指定する")->click();
  EXPECT_TRUE(userAlpha->isEnabled());
  userAlpha->setValue(200);
  Radio(sheet, "単色")->click();
  EXPECT_FALSE(tileSize->isEnabled());
  const CEnvOpt edited = sheet.Edited();
  EXPECT_EQ(edited.m_nAlpType, ENV_ALPHA_USER);
  EXPECT_EQ(edited.m_nAlpUserVal, 200);
  EXPECT_EQ(edited.m_nBgType, ENV_BG_MONO);
  EXPECT_EQ(edited.m_nTileSize, options.m_nTileSize);
  EXPECT_EQ(edited.m_dwFlag, options.m_dwFlag);
  // The change asks for a redraw with a new background.
  CEnvOpt live = options;
  EXPECT_EQ(live.Assign(edited), 0x102u);
}

}  // namespace
