// The palette bank commands on the panel's document: deleting the current bank, the bank
// count, the drops of a bank block (insert copy, overwrite copy, move within the document),
// and loading and saving banks through the plug-ins. Each recorded command opens one history
// record and commits it, or records nothing and leaves the document as it was.
//
// Removing and moving a bank record the whole bank, its colour count included, so that undo
// and moves give back a bank exactly as it was even beside banks of another colour count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/clip_blocks.h"

class CPalPanelModel;
class CPluginMng;
class CFltrInfList;
class IFileOpRunner;
class IMessageBox;

bool BankDeleteCurrent(CPalPanelModel& panel);
// 1..100 banks; new banks take bank 0's colour count and the default colour.
bool BankSetCount(CPalPanelModel& panel, int count);
// The "Quovo_PalBnk" block of a whole bank (a bank drag).
bool BankDragBlock(const CPalPanelModel& panel, int bank, ClipBytes& block);
// A bank block inserted as a new bank at position 0..bank count.
bool BankInsertCopy(CPalPanelModel& panel, const uint8_t* block, size_t length, int position);
// A bank block written over bank `bank`.
bool BankOverwriteCopy(CPalPanelModel& panel, const uint8_t* block, size_t length, int bank);
// Bank `from` moved to the insertion position `to` (0..bank count); nothing when it would not
// move.
bool BankMove(CPalPanelModel& panel, int from, int to);

// Bank files. Results of BankLoad.
enum BankLoadResult : int {
  BANKLOAD_OK = 0,
  BANKLOAD_FAILED = 1,     // the loader's error was shown
  BANKLOAD_NOPALETTE = 2,  // string 20111 was shown
  BANKLOAD_NOTHING = 3,    // no usable palette panel
};
// The loaders of bank files: those of palette images or palette-only content.
int BuildBankLoadList(CFltrInfList& list);
// The savers able to keep all banks (several banks) or the current one.
int BuildBankSaveList(CFltrInfList& list, bool allBanks);
// Loads the banks of a file (through `loaderProcess`, or the loaders in order with -1),
// replacing the document's banks or appending to them. The file is read on `runner` (the
// calling thread without one); the document changes afterwards, on the calling thread.
int BankLoad(CPalPanelModel& panel, CPluginMng& plugins, IMessageBox& messages, const std::string& path,
             bool replace, int loaderProcess, IFileOpRunner* runner = nullptr);
// Saves all banks or the current one with the saver, writing on `runner` like BankLoad; the
// plug-in host result (0 success; an error is shown). The document and its history do not
// change.
int BankSave(const CPalPanelModel& panel, CPluginMng& plugins, const std::string& path, bool allBanks,
             int saverProcess, IFileOpRunner* runner = nullptr);
