// Building the command-line tool's context.
#include "cli/cli_context.h"

#include <cstdio>

#include "formats/builtin_table.h"
#include "model/default_colour.h"
#include "platform/paths.h"
#include "platform/user_store.h"
#include "settings/env_options.h"

// Prints the caption, when there is one, and the text to standard error, then answers without
// waiting for input: MSG_ID_YES for yes/no and yes/no/cancel styles, MSG_ID_OK for all others.
int StderrMessages::Show(const std::string& text, const std::string& caption, unsigned style) {
  if (!caption.empty()) std::fprintf(stderr, "%s: ", caption.c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
  // Only the low four bits of style choose the answer, so other flag bits never change it, and a
  // yes/no/cancel question gets yes, never cancel.
  if ((style & 0xF) == MSG_YESNO || (style & 0xF) == MSG_YESNOCANCEL) return MSG_ID_YES;
  return MSG_ID_OK;
}

// m_userSettings is declared before m_profile, so it is built first and m_profile is handed its
// address.
CliContext::CliContext() : m_userSettings(UserStorePath()), m_profile(&m_userSettings) {
  // Said once per run, so that the user knows why their settings are not in effect.
  if (!m_userSettings.Load())
    std::fprintf(stderr, "quovo-cli: %s\n", AppProfileUnreadText(m_userSettings.Path()).c_str());
  CEnvOpt options;
  options.Load(m_profile);
  SetOpaqueAlpha(options.OpaqueAlpha());
  SetMaxImagePixels(options.ImageBudget());
  // The host must point at the profile before Scan, which is given &m_host.
  m_host.profile = &m_profile;
  m_plugins = std::make_unique<CPluginMng>(paths::PluginFolder(paths::ExecutableDir()), &m_messages);
  m_plugins->SetProgressIndicator(&m_progress);
  m_plugins->Scan(BuiltinPlugins(), &m_host, options.m_strSusieDir);
}

// A fresh manager over the same folder, messages and host, but scanned without the constructor's
// Susie folder and without a progress indicator.
std::unique_ptr<CPluginMng> CliContext::MakePlugins() {
  auto mng = std::make_unique<CPluginMng>(paths::PluginFolder(paths::ExecutableDir()), &m_messages);
  mng->Scan(BuiltinPlugins(), &m_host);
  return mng;
}
