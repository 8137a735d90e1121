// quovo: the desktop program. Start-up and exit in their fixed order, and the hand-over of a
// second start's files to the running instance.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/codecs/builtin_option_dialogs.h"
#include "app/frame/app_context.h"
#include "app/frame/main_window.h"
#include "app/frame/qt_app_dialogs.h"
#include "app/frame/qt_message_box.h"
#include "app/frame/qt_translations.h"
#include "app/frame/single_instance.h"
#include "platform/version.h"
#include "shell/app_texts.h"
#include "shell/handover.h"

namespace {

// How long a second start keeps trying to reach the first.
constexpr int kHandOverTimeoutMs = 10000;

// The file arguments: everything after the program name that is not an option of Qt's.
std::vector<std::string> FileArguments(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) files.emplace_back(argv[i]);
      break;
    }
    if (a.size() > 1 && a[0] == '-') {
      // Qt's own options with a value.
      if ((a == "-platform" || a == "-display" || a == "-style" || a == "-qwindowgeometry") && i + 1 < argc)
        ++i;
      continue;
    }
    files.push_back(a);
  }
  return files;
}

int SecondStart(int argc, char** argv, const std::vector<std::string>& files) {
  QCoreApplication core(argc, argv);
  const HandoverBuild build = BuildFilesOpenCommand(files, QDir::currentPath().toStdString());
  if (!build.ok) {
    std::fprintf(stderr, "quovo: %s\n", build.message.c_str());
    return 2;
  }
  if (!SingleInstance::HandOver(InstanceKey(), QByteArray::fromStdString(build.command),
                                kHandOverTimeoutMs)) {
    std::fprintf(stderr, "quovo: Quovo is already running but did not take the files within %d seconds\n",
                 kHandOverTimeoutMs / 1000);
    return 1;
  }
  return 0;
}

// SIGTERM and SIGINT close the main window as the user would (the options and the recent
// files are written); the handler only writes a byte that the event loop reads.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &b, 1);
}

void CloseOnSignals(QWidget* window, QtMessageBox& messages) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window, &messages] {
    char b;
    [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], &b, 1);
    // The program ends even when the signal comes during a load (a hand-over from another
    // start): the close then waits for the load, which it cancels, and the cancelled load's
    // report must not wait in a box for an answer nobody gives. Questions (changes to save)
    // are still asked. Closing the last window alone does not end the program from a nested
    // event loop, so an accepted close also quits.
    messages.SetQuitting();
    if (window->close()) QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

const char kUsage[] =
    "Usage: quovo [OPTIONS] [FILE...]\n"
    "Opens each FILE in a window of its own (a batch settings file .bcs or list .bcl opens the\n"
    "batch dialog or list with it). When Quovo is already running for this user, the files are\n"
    "handed to that program and this start ends.\n"
    "\n"
    "Options:\n"
    "  --                 every later argument is a file, even when it starts with '-'\n"
    "  -platform NAME     Qt's display platform (xcb, wayland, offscreen, ...)\n"
    "  -display DISPLAY   the X display to use\n"
    "  -style STYLE       Qt's widget style\n"
    "  -qwindowgeometry GEOMETRY\n"
    "                     the main window's size and place (WxH+X+Y)\n"
    "  -v, --version      print the version\n"
    "  -h, --help         print this help\n"
    "\n"
    "Exit status: 0 normal end, 1 the running Quovo did not take the files, 2 a file name that\n"
    "cannot be handed over.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && (std::string(argv[1]) == "--version" || std::string(argv[1]) == "-v")) {
    std::printf("quovo %s\n",
                VersionText(QUOVEX_VERSION_MAJOR, QUOVEX_VERSION_MINOR, QUOVEX_VERSION_PATCH).c_str());
    return 0;
  }
  // 1-2. Version text and the settings root (the per-user store path).
  AppPaths paths = DefaultAppPaths();
  // 3. Seed the pseudo-random generator.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::srand(unsigned(std::time(nullptr) + ms));
  // 4. The command line: file names to open.
  const std::vector<std::string> files = FileArguments(argc, argv);
  // 5. One instance per user: a second start hands its files over and ends.
  SingleInstance instance(InstanceKey());
  if (!instance.Claim()) return SecondStart(argc, argv, files);

  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quovo"));
  QApplication::setOrganizationName(QStringLiteral("Norrwick"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quovo.png")));
  InstallQtJapanese(qapp);
  // The first instance listens from the start; texts wait until the window is ready.
  instance.Listen();

  MainWindow* mainWindow = nullptr;
  QtMessageBox messages([&mainWindow]() -> QWidget* {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow;
  });
  QtAppDialogs dialogs;
  AppContext app(paths, messages, &dialogs);
  dialogs.SetProfile(&app.Profile());
  dialogs.SetStoreFolder(app.StoreFolder());
  app.SetBuiltinDialogs(&QtBuiltinDialogs());
  // 6-9. Help path, the recent-file list (in the store).
  app.LoadStore();
  // 10-11. The main frame.
  auto window = std::make_unique<MainWindow>(app);
  mainWindow = window.get();
  dialogs.SetParent(mainWindow);
  // 13-16. Options, plug-ins, view background, reduction settings.
  app.Start();
  // 17. Drops (accepted by the window), placements, show.
  window->RestorePlacement();
  window->show();
  app.ReportUnreadStore();
  CloseOnSignals(window.get(), messages);
  // 18. The files of the command line, then whatever other starts handed over meanwhile.
  for (const std::string& f : files) window->OpenPath(f);
  instance.SetHandler([w = window.get()](const QString& text) { w->HandleInstanceCommand(text); });

  const int status = qapp.exec();
  // Exit: views and documents close with the window; options and reduction settings are
  // written back and the modules unloaded.
  instance.SetHandler({});
  window.reset();
  mainWindow = nullptr;
  app.Exit();
  return status;
}
