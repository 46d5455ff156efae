// The application object over QApplication:
// - TApplication::Native, made and freed
// - TApplication::Initialize: the QApplication, the title, the program's icon,
//   a clean exit without a display, and no death by SIGPIPE when the display goes;
//   a UTF-8 character type in the C locale first (character_type.cpp)
// - TApplication::Run and TApplication::Terminate; the signals that end a
//   session end the loop as Terminate does (session_end.cpp); a window that
//   another X client destroys counts as closed (destroyed_windows.cpp); a
//   Wayland compositor that goes ends it failing (lost_compositor.cpp)
// - the teardown at exit, windows first, while Qt is still whole; none when
//   Qt exits from inside Run, as it does when the display goes; on Wayland
//   the windows only

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <forms.h>

#include "character_type.h"
#include "destroyed_windows.h"
#include "lost_compositor.h"
#include "native_part_members.h"
#include "program_icon.h"
#include "session_end.h"

struct TApplication::Native {
  // QApplication keeps references to both for its whole life.
  int argc = 1;
  std::string executable;
  char* argv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> application;
  // Why the platform plugin could not start, as it logged it.
  QString platformFailure;
  // Qt's other messages while the QApplication is being made.
  std::vector<QString> heldMessages;
  // From the start of Run until its loop has ended: an exit meanwhile is
  // not main's.
  bool running = false;

  // Qt's own global objects are made on first use, during main, and die at
  // exit in the reverse order of their making: they would be gone before the
  // global Application is destroyed. So the forms and the QApplication go in
  // a handler registered after Qt's objects exist, which exit calls first.
  static void DestroyWindows();
  static void DestroyWindowsAtExit() {
    // Should the list of exit handlers ever be full, the global's destructor
    // does it, later.
    static_cast<void>(std::atexit(DestroyWindows));
  }

  // Without a display, Qt's platform plugins log their reasons and then Qt
  // aborts the program with a page of advice. The user gets one line, naming
  // where a display was looked for, and an exit status instead. Installed
  // only while the QApplication is being made.
  static void ReportMissingDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message);
};

template class qm47::vcl::NativePart<TApplication>;

void TApplication::Native::DestroyWindows() {
  if (!Application.native_ || !Application.native_->application) return;
  // When its display goes, Qt (or Xlib's handler of a broken connection)
  // ends the program with exit(1) from wherever it is in Run: the loop, a
  // click's handler, a message box being made or its loop, a write's wait.
  // The frames under it never return, and deleting the windows or the
  // QApplication beneath them crashes in their own clean-up; so the windows
  // are left to the system and the program ends here, failing. The port is
  // given back by then: the file calls' exit handler, registered at the
  // first open and so later than this one, has already run.
  if (Application.native_->running) {
    static_cast<void>(std::fflush(nullptr));
    std::_Exit(EXIT_FAILURE);
  }
  Application.DestroyComponents();
  // Qt 6.4's Wayland client may wait for good in its display's teardown:
  // the display joins its event thread, which waits in
  // wl_display_read_events for a read that never comes (seen after Quit on
  // a loaded machine). The program would never end, nor give the port back,
  // which the file calls' exit handler does after this one. So on Wayland
  // the QApplication is left to the system, its windows gone.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    static_cast<void>(Application.native_->application.release());
    return;
  }
  Application.native_->application.reset();
}

namespace {

// "WAYLAND_DISPLAY \"wayland-0\"", or "DISPLAY is not set".
QString Named(const char* variable) {
  const QByteArray value = qgetenv(variable);
  return value.isEmpty() ? QStringLiteral("%1 is not set").arg(QLatin1String(variable))
                         : QStringLiteral("%1 \"%2\"").arg(QLatin1String(variable), QString::fromLocal8Bit(value));
}

}  // namespace

void TApplication::Native::ReportMissingDisplay(QtMsgType type, const QMessageLogContext& context,
                                                const QString& message) {
  Native& native = *Application.native_;
  if (type != QtFatalMsg) {
    const bool fromPlatformPlugin = context.category != nullptr && QByteArray(context.category).startsWith("qt.qpa");
    if (fromPlatformPlugin && native.platformFailure.isEmpty()) native.platformFailure = message;
    // Said only once the application is up: when no display opens, each
    // platform plugin Qt tried has its own complaint, and none of them is
    // the whole story (the wayland plugin's says that it could not be
    // loaded, when there was only no compositor).
    if (!fromPlatformPlugin) native.heldMessages.push_back(message);
    return;
  }
  // Qt tries Wayland and X in the order it chooses; the user is told both
  // places it looked. What Qt said counts only where the user chose the
  // platform plugin, which may be one that does not exist.
  QString line = QStringLiteral("%1: cannot open the display: %2, %3")
                     .arg(QString::fromLocal8Bit(Application.Title()), Named("WAYLAND_DISPLAY"), Named("DISPLAY"));
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    line += QStringLiteral(" (%1%2%3)")
                .arg(Named("QT_QPA_PLATFORM"), native.platformFailure.isEmpty() ? "" : ": ", native.platformFailure);
  }
  // Where stderr itself fails, the exit status still tells.
  static_cast<void>(std::fprintf(stderr, "%s\n", qPrintable(line)));
  static_cast<void>(std::fflush(stderr));
  // Nothing of the half-made QApplication may run its destructors.
  std::_Exit(EXIT_FAILURE);
}

namespace {

std::string ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(program_invocation_name) : path.string();
}

}  // namespace

void TApplication::Initialize() {
  if (native_) return;
  native_.Make(*this);
  native_->executable = ExecutablePath();
  native_->argv[0] = native_->executable.data();
  title_ = TitleFromExecutable(native_->executable);

  // xcb writes to the display without MSG_NOSIGNAL: once the server is gone a
  // write must fail, so that Qt ends us by exit, which gives the port back.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));

  qm47::vcl::qt::TakeUtf8CharacterTypeInTheCLocale();
  const QtMessageHandler previous = qInstallMessageHandler(Native::ReportMissingDisplay);
  native_->application = std::make_unique<QApplication>(native_->argc, native_->argv);
  qInstallMessageHandler(previous);
  for (const QString& message : std::exchange(native_->heldMessages, {})) {
    static_cast<void>(std::fprintf(stderr, "%s\n", qPrintable(message)));
  }

  // Closing a window is the form's decision (TForm::Close), not Qt's.
  QApplication::setQuitOnLastWindowClosed(false);
  qm47::vcl::qt::ShowTheProgramsIconOnItsWindows();
  Native::DestroyWindowsAtExit();
  qm47::vcl::qt::WatchForEndingSignals();
  qm47::vcl::qt::CloseWindowsDestroyedByOthers();
  qm47::vcl::qt::EndWithTheCompositor();
}

void TApplication::Run() {
  if (terminated_) return;
  if (native_) native_->running = true;
  if (mainForm_ != nullptr) mainForm_->Show();
  QApplication::exec();
  if (native_) native_->running = false;
  // Whatever Qt made while running is younger than the handler registered at
  // Initialize; registering it again puts it before those at exit.
  Native::DestroyWindowsAtExit();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (native_ && native_->application) QApplication::quit();
}
