// MAINICON on Linux: a Qt resource folder :/MAINICON holding the picture
// once per size (the program's build puts it there). Qt hands every size to
// the window system, where taskbars and window switchers pick the one they
// show (on X11 the window's _NET_WM_ICON).

#include "program_icon.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QString>

void qm47::vcl::qt::ShowTheProgramsIconOnItsWindows() {
  const QDir folder(QStringLiteral(":/MAINICON"));
  QIcon icon;
  for (const QString& picture : folder.entryList(QDir::Files, QDir::Name)) icon.addFile(folder.filePath(picture));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}
