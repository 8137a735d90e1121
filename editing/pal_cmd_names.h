// Command ids of the palette menu and the clipboard commands, their resource texts ("menu
// text\nshort name", the short name naming the history record) and the strings the palette
// and bank edits use as record names and messages.
#pragma once

#include <string>

enum PalCommandId : int {
  ID_PAL_TONEADJUST = 32804,
  ID_PAL_CHANGECOL = 32805,
  ID_PAL_GRADIENT = 32806,
  ID_PAL_SORT = 32807,
  ID_PAL_COPYCOL = 32809,
  ID_PAL_PASTECOL = 32812,
  ID_PAL_BANKNUM = 32813,
  ID_PAL_COLNUM = 32817,
  ID_PAL_DELBANK = 32841,
  ID_PAL_SELALL = 32845,
  ID_PAL_SELINV = 32846,
  ID_PAL_SELUNUSED = 32847,
  ID_PAL_DELCOL = 32848,
  ID_PAL_REVERSE = 32849,
  ID_PAL_ROTATE = 32850,
  ID_PAL_UNIFY = 32851,
  ID_PAL_SELSAME = 32853,
  ID_PAL_LOADBANK = 32859,
  ID_PAL_SAVEBANK = 32860,
  ID_IMG_COPY = 57634,
  ID_IMG_PASTE = 57637,
};

// String table entries used here.
enum PalStringId : int {
  IDS_PAL_COLNUM_RANGE_BANK = 20050,
  IDS_PAL_REPLACE_RANGE = 20051,
  IDS_PAL_COUNT_FMT = 20052,
  IDS_PAL_NONE = 20053,
  IDS_PAL_COLNUM_RANGE = 20054,
  IDS_PAL_DROPCOPY = 20102,
  IDS_PAL_MOVECOL = 20103,
  IDS_BANK_INSERTCOPY = 20104,
  IDS_BANK_OVERWRITE = 20105,
  IDS_BANK_MOVE = 20106,
  IDS_PAL_SELINFO = 20107,
  IDS_PAL_CHANGECOL = 20108,
  IDS_PAL_NODUPLICATE = 20109,
  IDS_BANK_LOADTITLE = 20110,
  IDS_BANK_NOPALETTE = 20111,
  IDS_BANK_SAVETITLE = 20112,
};

// "menu text\nshort name" of a command, empty for an unknown id (the resource text that
// CHistMng::BeginByID takes).
std::string PalCommandText(int id);
// A string of the table, empty for an unknown id.
std::string PalString(int id);
