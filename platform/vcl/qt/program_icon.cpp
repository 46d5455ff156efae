// MAINICON over Qt's resources:
// - ShowTheProgramsIconOnItsWindows: the Qt resource folder :/MAINICON, holding
//   the picture once per size as PNG (the program's build puts it there),
//   made the icon of every window
//
// Qt hands every size to the window system, where taskbars and window
// switchers pick the one they show (on X11 the window's _NET_WM_ICON).

#include "program_icon.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

void qm47::vcl::qt::ShowTheProgramsIconOnItsWindows() {
  const QDir folder(QStringLiteral(":/MAINICON"));
  QIcon icon;
  for (const QString& picture : folder.entryList(QDir::Files, QDir::Name)) {
    // Read as the PNG it is by Qt's own reader: a file left to QIcon or to
    // format detection makes Qt load every image format plugin it has to ask
    // them, before the window is mapped.
    QImageReader reader(folder.filePath(picture), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}
