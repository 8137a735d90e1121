// CPluginSusie: a Susie import module (a shared library *.spi) wrapped as a plug-in whose
// formats are ordinary loaders. The module delivers a device-independent bitmap that the
// bitmap reader parses and the image model takes over.
#pragma once

#include <memory>
#include <string>

#include "formats/plugin.h"
#include "formats/susie.h"

class CPluginSusie : public CPlugin {
 public:
  ~CPluginSusie() override;

  // Loads the module at `path` and lists its formats; null when it is not a usable import
  // module (not a loadable library, an entry point missing, not an import filter, no format).
  static std::unique_ptr<CPluginSusie> Create(const std::string& path);

  int Load(CPluginMng& mng, const std::string& path, CImgInf& model, CPiPrcInf& process) override;
  // Import modules do not save.
  int Save(CPluginMng&, const std::string&, const CImgInf&, CPiPrcInf&) override { return 1; }
  bool HasAbout() const override { return m_configure != nullptr; }
  void ShowAbout(QvpWindow* parent) override;
  bool HasOptions(const CPiPrcInf& process) const override;
  int ShowOptions(CPiPrcInf& process, QvpWindow* parent) override;

  // A Susie result code as a host code.
  static int HostCode(int susieCode);
  // The percentage the progress callback hands on: current of total, 0 when either is not
  // positive.
  static int Percent(int current, int total);

 private:
  SusieGetPluginInfoFn m_getPluginInfo = nullptr;
  SusieIsSupportedFn m_isSupported = nullptr;
  SusieGetPictureInfoFn m_getPictureInfo = nullptr;
  SusieGetPictureFn m_getPicture = nullptr;
  SusieConfigurationDlgFn m_configure = nullptr;
};
