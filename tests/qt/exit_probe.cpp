// The program's life over the Qt backend in small: the window is shown, Quit
// is pressed from inside the loop, and the process ends through main's
// return and the destruction of the global Application.

#include <QTimer>

#include "qm47u1.h"

int main() {
  Application.Initialize();
  Application.CreateForm(QM47f1);
  QTimer::singleShot(0, [] { QM47f1->buQuit->Click(); });
  Application.Run();
  return 0;
}
