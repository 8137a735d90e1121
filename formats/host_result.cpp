// Messages of the host result codes.
#include "formats/host_result.h"

#include <cerrno>

#include "platform/atomic_file.h"

const char* HostResultText(int code) {
  switch (code) {
    // PIRC_OK yields an empty text, so a success shows no message.
    case PIRC_OK: return "";
    case PIRC_NOTHANDLED: return "この画像の形式には対応していません";
    case PIRC_MEMORY: return "メモリーが不足しているため作業を中断しました";
    case PIRC_FILE: return "ファイルが扱えないか内容が壊れています";
    case PIRC_BROKEN: return "画像が壊れている可能性があるため作業を中断しました";
    case PIRC_CANCEL: return "処理をキャンセルしました";
    // PIRC_ERROR and every code outside the known set share this general text.
    default: return "エラーにより中断されました";
  }
}

const char* FileAccessText() { return "ファイルにアクセスする権限がありません"; }

const char* FileErrorText(int error, bool saving) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクの空き容量が足りないため書き込めませんでした";
    case EFBIG: return "ファイルが大きすぎてこのディスクには書き込めません";
    case ENOENT:
    // A missing folder while saving and a missing file while loading both arrive as ENOENT or
    // ENOTDIR, so `saving` picks the text.
    case ENOTDIR: return saving ? "保存先のフォルダが見つかりません" : "ファイルが見つかりません";
    case EACCES:
    case EPERM: return FileAccessText();
    case EROFS: return "読み取り専用のため書き込めません";
    case EISDIR:
    case kErrNotRegularFile:
    case ENXIO:
    case ENODEV: return "通常のファイルではないため扱えません";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case EIO: return "ディスクの読み書きに失敗しました";
    // nullptr tells the caller to fall back on the host code's message.
    default: return nullptr;
  }
}
