// The program's life over the Qt backend in small: the window is shown, Quit
// is pressed from inside the loop, and the process ends through main's
// return and the destruction of the global Application.
//
// With QM47_PROBE_COMPOSITOR_GONE set, Qt's Wayland client is played first:
// the warning it gives when the compositor goes, from the main thread and
// another at once, as it does, before it would end the process itself. What
// the program's own at_quick_exit handlers would do is said on stderr.

#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "qm47u1.h"

namespace {

void SayTheQuickExitHandlersRan() { static_cast<void>(std::fputs("quick exit handlers ran\n", stderr)); }

void WarnAsWaylandDoes() { qWarning("The Wayland connection broke. Did the Wayland compositor die?"); }

}  // namespace

int main() {
  Application.Initialize();
  Application.CreateForm(QM47f1);
  if (qEnvironmentVariableIsSet("QM47_PROBE_COMPOSITOR_GONE")) {
    static_cast<void>(std::at_quick_exit(SayTheQuickExitHandlersRan));
    QTimer::singleShot(0, [] {
      std::thread(WarnAsWaylandDoes).detach();
      WarnAsWaylandDoes();
      // Long enough for the other thread to have warned too.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
  }
  QTimer::singleShot(0, [] { QM47f1->buQuit->Click(); });
  Application.Run();
  return 0;
}
