// A form over a top-level QWidget:
// - TForm::Native, made and freed
// - the Native...Changed hooks: name (the window's objectName, by which
//   tools find it), caption, bounds (placed on the screen the window opens
//   on), enabled state, colour, font and its colour, tab order
// - TForm::Visible and TForm::Show
// - the close box, which calls TForm::Close
// - the first focus: Qt's own, the first widget of the focus chain that can
//   take it, which the tab order (NativeTabOrderChanged) makes the first
//   enabled button in tab order
// - what screen readers are told the window is: a frame

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdlib>

#include <forms.h>

#include "backend.h"
#include "native_part_members.h"
#include "screen_placement.h"

namespace {

// The description's bounds are the outer window of a sizeable Windows
// window at 96 dpi, whose frame is 4 pixels on each side with a 19-pixel
// caption above. Qt places and sizes the client area, so the client area is
// put where that window would have it: the buttons fit as designed, and
// under a display with no window manager (where the X window is the client
// area) 196,578 308 x 210 shows as 200,601 300 x 183. Qt's logical pixels
// are 96-dpi pixels, scaled to the screen by Qt itself. That outer window,
// frame included, is what must fit on the screen: the frame a window
// manager draws is known only once the window is up, and is about this size.
constexpr int kBorder = 4;
constexpr int kCaption = 19;

class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm& form) : form_(form) {
    static const bool describedToScreenReaders = [] {
      QAccessible::installFactory(AccessibleFormWindow);
      return true;
    }();
    static_cast<void>(describedToScreenReaders);
    // In the form's colour (NativeColorChanged).
    setAutoFillBackground(true);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The form decides what closing means; the window stays as it is.
    event->ignore();
    form_.Close();
  }

 private:
  // Qt describes a plain top-level widget as a part of a window (a filler,
  // to AT-SPI); a form is a window of its own, which AT-SPI calls a frame,
  // named by its caption.
  static QAccessibleInterface* AccessibleFormWindow(const QString& /*className*/, QObject* object) {
    auto* window = dynamic_cast<FormWindow*>(object);
    return window == nullptr ? nullptr : new QAccessibleWidget(window, QAccessible::Window);
  }

  TForm& form_;
};

// A system colour as the desktop's palette has it.
QColor SystemColour(TColor colour) {
  const QPalette desktop = QApplication::palette();
  switch (colour) {
    case TColor::clBtnFace:
      return desktop.color(QPalette::Button);
    case TColor::clWindowText:
      return desktop.color(QPalette::WindowText);
  }
  return desktop.color(QPalette::Window);
}

void SetColour(QWidget& window, QPalette::ColorRole role, TColor colour) {
  QPalette colours = window.palette();
  colours.setColor(role, SystemColour(colour));
  window.setPalette(colours);
}

}  // namespace

struct TForm::Native {
  explicit Native(TForm& form) : window(form) {}
  FormWindow window;
};

template class qm47::vcl::NativePart<TForm>;

QWidget* qm47::vcl::qt::NativeWidget(const TForm& form) { return &form.NativeHandle()->window; }

void TForm::NativeNameChanged() { native_->window.setObjectName(QString::fromStdString(Name())); }

void TForm::NativeCaptionChanged() { native_->window.setWindowTitle(QString::fromLocal8Bit(Caption())); }

void TForm::NativeBoundsChanged() {
  const TRect outer = qm47::vcl::qt::PlacedOnItsScreen(BoundsRect());
  native_->window.setGeometry(outer.Left + kBorder, outer.Top + kBorder + kCaption, outer.Width - 2 * kBorder,
                              outer.Height - 2 * kBorder - kCaption);
}

void TForm::NativeEnabledChanged() { native_->window.setEnabled(Enabled()); }

void TForm::NativeColorChanged() { SetColour(native_->window, QPalette::Window, color_); }

// A negative height is the character height in pixels at the design
// resolution; the nearest sans-serif face stands in for a missing one.
void TForm::NativeFontChanged() {
  QFont font(QString::fromLocal8Bit(font_.Name));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::abs(font_.Height) * 96 / pixelsPerInch_);
  native_->window.setFont(font);
  // The buttons draw their text in the button-text role, which stays the
  // desktop's.
  SetColour(native_->window, QPalette::WindowText, font_.Color);
}

void TForm::NativeTabOrderChanged() {
  const std::vector<TButton*> ordered = TabOrderList();
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    QWidget::setTabOrder(qm47::vcl::qt::NativeWidget(*ordered[i - 1]), qm47::vcl::qt::NativeWidget(*ordered[i]));
  }
}

bool TForm::Visible() const { return native_->window.isVisible(); }

void TForm::Show() {
  native_->window.show();
  native_->window.activateWindow();
}
