// The Wayland compositor gone, over Qt's message handler:
// - EndWithTheCompositor: the warning Qt's Wayland client gives when its
//   connection breaks ends the program with std::quick_exit(1)
//
// Qt's Wayland client meets a broken connection on whichever of its threads
// reads or writes first, often the main thread and an event thread at once.
// It warns, then calls _exit(1) there: no exit handler runs, and the port's
// lock file and exclusive mode would outlive us. The warning is the last
// thing it does before, so the program ends there by std::quick_exit, whose
// handlers are the file calls' release of their ports; it is made for ending
// from any thread without tearing down what the other threads still use.
// One thread ends the process; any other that comes meanwhile waits there
// for the end. A client that Qt would reconnect (QT_WAYLAND_RECONNECT, which
// Qt 6.4 does not know) is left to do so.

#include "lost_compositor.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace qm47::vcl::qt {

namespace {

QtMessageHandler othersHandler = nullptr;

bool ConnectionGone(const QString& message) {
  if (message.startsWith(QLatin1String("The Wayland connection broke"))) {
    return !qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT");
  }
  return message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

[[noreturn]] void EndFailing() {
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) {
    for (;;) ::pause();  // until the thread that came first has ended the process
  }
  std::quick_exit(EXIT_FAILURE);
}

void EndWhenTheConnectionGoes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (othersHandler != nullptr) othersHandler(type, context, message);
  if (type == QtWarningMsg && ConnectionGone(message)) EndFailing();
}

}  // namespace

void EndWithTheCompositor() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  othersHandler = qInstallMessageHandler(EndWhenTheConnectionGoes);
}

}  // namespace qm47::vcl::qt
