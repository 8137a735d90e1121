// Building and searching the file-type list.
#include "formats/filter_list.h"

#include "model/img_inf.h"
#include "platform/paths.h"

namespace {

// Every required bit must be set; wanted, when non-zero, needs any one of its bits.
bool CapsMatch(uint32_t caps, uint32_t required, uint32_t wanted) {
  return (caps & required) == required && (wanted == 0 || (caps & wanted) != 0);
}

FltrInf EntryFor(int index, const CPiPrcInf& process) {
  const auto& file = static_cast<const CPiPrcFile&>(process);
  return FltrInf{index, file.m_desc + " (" + file.m_patterns + ")", file.m_patterns};
}

}  // namespace

int CFltrInfList::Build(int kind, const CImgInf* model, uint32_t required, uint32_t wanted) {
  m_items.clear();
  const uint32_t caps = model ? model->GetCaps() : 0xFFFFFFFFu;
  if (kind == kKindLoad) {
    std::string all;
    std::vector<FltrInf> loaders;
    for (int i = m_mng.NextIndex(kKindLoad, -1); i >= 0; i = m_mng.NextIndex(kKindLoad, i)) {
      const ProcessRef ref = m_mng.GetProcess(i);
      const uint32_t pc = ref.process->m_caps;
      // Loaders with none of bits 0..2 set in their caps, or failing the required and wanted bits,
      // are left out.
      if ((pc & 0x07u) == 0 || !CapsMatch(pc, required, wanted)) continue;
      const auto& file = static_cast<const CPiPrcFile&>(*ref.process);
      if (!file.m_patterns.empty()) {
        if (!all.empty()) all += ";";
        all += file.m_patterns;
      }
      loaders.push_back(EntryFor(i, *ref.process));
    }
    // The load list is one combined entry of every loader's patterns joined by ';', then one entry
    // per loader, then all files. The two extra entries have ID -1, so IndexOfItem gives -1 for
    // them.
    if (!all.empty()) m_items.push_back(FltrInf{-1, "対応するファイル", all});
    m_items.insert(m_items.end(), loaders.begin(), loaders.end());
    m_items.push_back(FltrInf{-1, "全てのファイル (*.*)", "*.*"});
  } else if (kind == kKindSave) {
    for (int i = m_mng.NextIndex(kKindSave, -1); i >= 0; i = m_mng.NextIndex(kKindSave, i)) {
      const ProcessRef ref = m_mng.GetProcess(i);
      if (!CPluginMng::CanSave(*ref.process, caps) || !CapsMatch(ref.process->m_caps, required, wanted))
        continue;
      m_items.push_back(EntryFor(i, *ref.process));
    }
  }
  return Count();
}

int CFltrInfList::IndexOfItem(int i) const {
  const FltrInf* item = GetItem(i);
  return item ? item->ID : -1;
}

int CFltrInfList::ItemOfIndex(int processIndex) const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[size_t(i)].ID == processIndex) return i;
  return -1;
}

// Each item adds "name|patterns|", and one more '|' closes the list. With nulSeparated every '|'
// becomes NUL, giving a double-NUL list such as "A\0*.a\0\0".
std::string CFltrInfList::FilterString(bool nulSeparated) const {
  std::string s;
  for (const auto& item : m_items) s += item.FltrName + "|" + item.patterns + "|";
  s += "|";
  if (nulSeparated) {
    for (char& c : s)
      if (c == '|') c = '\0';
  }
  return s;
}

bool CFltrInfList::HasExtension(const FltrInf& item, const std::string& ext) const {
  size_t start = 0;
  // Splits patterns at ';' and compares each pattern's extension case-insensitively. Empty pieces
  // from ";;" or a trailing ';' are skipped, and start reaching size + 1 ends the loop.
  while (start <= item.patterns.size()) {
    size_t end = item.patterns.find(';', start);
    if (end == std::string::npos) end = item.patterns.size();
    const std::string pattern = item.patterns.substr(start, end - start);
    if (!pattern.empty() && paths::EqualsIgnoreCase(paths::ExtensionOf(pattern), ext)) return true;
    start = end + 1;
  }
  return false;
}

// The high 16 bits of a process index are compared with pluginPosition to keep the search within
// one plug-in; -1 searches all.
int CFltrInfList::FindByExt(const std::string& ext, int pluginPosition) const {
  for (int i = 0; i < Count(); ++i) {
    const FltrInf& item = m_items[size_t(i)];
    const ProcessRef ref = m_mng.GetProcess(item.ID);
    if (!ref) continue;
    if (pluginPosition >= 0 && (item.ID >> 16) != pluginPosition) continue;
    if (HasExtension(item, ext)) return i;
  }
  // A saver lists only its default extension; a file named by another pattern of its plug-in
  // (".tiff", ".jpeg", ".rle") is still of its format.
  for (int i = 0; i < Count(); ++i) {
    const FltrInf& item = m_items[size_t(i)];
    const ProcessRef ref = m_mng.GetProcess(item.ID);
    if (!ref || ref.process->m_kind != kKindSave) continue;
    if (pluginPosition >= 0 && (item.ID >> 16) != pluginPosition) continue;
    if (ref.plugin->AcceptsExtension(ext)) return i;
  }
  return -1;
}

// Prefers the item of the exact process, then a match by extension within the same plug-in, then
// any match by extension.
int CFltrInfList::Choose(const std::string& ext, int preferredIndex) const {
  if (preferredIndex >= 0) {
    const int exact = ItemOfIndex(preferredIndex);
    if (exact >= 0) return exact;
    const int samePlugin = FindByExt(ext, preferredIndex >> 16);
    if (samePlugin >= 0) return samePlugin;
  }
  return FindByExt(ext, -1);
}

bool CFltrInfList::TakesExtension(int i, const std::string& ext) const {
  const FltrInf* item = GetItem(i);
  if (!item) return false;
  if (HasExtension(*item, ext)) return true;
  const ProcessRef ref = m_mng.GetProcess(item->ID);
  return ref && ref.process->m_kind == kKindSave && ref.plugin->AcceptsExtension(ext);
}

int CFltrInfList::FilterForName(const std::string& fileName, int selected) const {
  const std::string ext = paths::ExtensionOf(fileName);
  // A name without an extension, or one the selected item takes, keeps the selection. Otherwise
  // the first item taking the extension wins; if none does, the selection stays unchanged.
  if (ext.empty() || TakesExtension(selected, ext)) return selected;
  const int found = FindByExt(ext, -1);
  return found >= 0 ? found : selected;
}

std::string CFltrInfList::NameForFilter(const std::string& fileName, int i) const {
  const FltrInf* item = GetItem(i);
  if (!item || fileName.empty()) return fileName;
  const std::string ext = paths::ExtensionOf(fileName);
  if (!ext.empty() && TakesExtension(i, ext)) return fileName;
  // The first pattern's extension replaces the name's: item "*.jpg;*.jpeg" turns "a.png" into
  // "a.jpg" and "a" into "a.jpg". A wildcard extension such as that of "*.*" leaves the name as it
  // is.
  const std::string first = paths::ExtensionOf(item->patterns.substr(0, item->patterns.find(';')));
  if (first.empty() || first.find('*') != std::string::npos) return fileName;
  std::string base = fileName;
  if (!ext.empty()) base.erase(base.size() - ext.size() - 1);
  return base + "." + first;
}

ProcessRef CFltrInfList::GetProcess(int i) const { return m_mng.GetProcess(IndexOfItem(i)); }

// Among items with this name, the one with the same ID wins; otherwise the first of them, or -1 if
// none has the name.
int CFltrInfList::FindFltrInf(int id, const std::string& name) const {
  int first = -1;
  for (int i = 0; i < Count(); ++i) {
    const FltrInf& item = m_items[size_t(i)];
    if (item.FltrName != name) continue;
    if (item.ID == id) return i;
    if (first < 0) first = i;
  }
  return first;
}
