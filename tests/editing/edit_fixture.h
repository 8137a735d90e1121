// A document with a palette panel attached, for the palette, bank and clipboard edit tests,
// and the byte-for-byte state of a content that undo and redo must give back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/quovo_doc_mng.h"
#include "editing/pal_panel.h"
#include "formats/builtin_table.h"
#include "formats/plugin_manager.h"
#include "model/default_colour.h"
#include "support/image_builders.h"
#include "support/scripted_messages.h"

namespace testutil {

// Flags, every level's cells and every bank's colour count and entries. Entries past a bank's
// colour count are not content (growing the count gives them the default colour).
inline std::vector<uint8_t> ContentBytes(const CImgInf& img) {
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  put(&img.m_dwFlags, 4);
  for (const auto& p : img.m_aryImg) {
    put(&p.m_nType, 4);
    put(&p.m_nWidth, 4);
    put(&p.m_nHeight, 4);
    if (p.m_pData) put(p.m_pData, size_t(p.m_nSize));
  }
  out.push_back(0xEE);
  for (const auto& b : img.m_aryPal) {
    put(&b.m_nIndex, 4);
    put(&b.m_nColNum, 4);
    if (b.m_pCol) put(b.m_pCol, size_t(std::min(b.m_nColNum, b.Capacity())) * 4);
  }
  return out;
}

class EditFixture : public ::testing::Test {
 protected:
  EditFixture() : plugins("", &messages), docs(plugins, messages) {
    plugins.Scan(BuiltinPlugins());
    doc = docs.AddDocument();
  }
  void Open(CImgInf img, int bank = 0) {
    doc->m_imgInf = std::move(img);
    panel.Attach(doc, bank);
  }
  CImgInf& Img() { return doc->m_imgInf; }
  std::vector<uint8_t> Bytes() const { return ContentBytes(doc->m_imgInf); }
  void Select(std::initializer_list<int> entries) {
    CColSel s(panel.ColNum());
    for (int e : entries) s.Set(e);
    s.SetAnchor(entries.size() ? *entries.begin() : -1);
    panel.SetSelection(s);
  }
  // After an edit: undo gives back `before` (and the bank shown), redo the state after it.
  void ExpectUndoRedo(const std::vector<uint8_t>& before, int bankBefore) {
    const std::vector<uint8_t> after = Bytes();
    const int bankAfter = panel.CurBank();
    EXPECT_NE(after, before) << "the edit changed nothing";
    EXPECT_TRUE(doc->IsModified());
    doc->Undo();
    EXPECT_EQ(Bytes(), before) << "undo";
    EXPECT_EQ(panel.CurBank(), bankBefore);
    EXPECT_FALSE(doc->IsModified());
    doc->Redo();
    EXPECT_EQ(Bytes(), after) << "redo";
    EXPECT_EQ(panel.CurBank(), bankAfter);
    EXPECT_TRUE(doc->IsModified());
  }

  ScopedOpaqueAlpha opaque{255};
  ScriptedMessageBox messages;
  CPluginMng plugins;
  CQuovoDocMng docs;
  CQuovoDoc* doc = nullptr;
  CPalPanelModel panel;
};

}  // namespace testutil
