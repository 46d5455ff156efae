// A button over a QPushButton, a child of its form's window:
// - TButton::Native, made and freed
// - the Native...Changed hooks: name (the widget's objectName, by which
//   tools find it), caption, bounds, enabled state
// - TButton::Focused
// - a press (mouse, Space, Return, Enter) calls TButton::Click

#include <QPushButton>
#include <QString>

#include <forms.h>

#include "backend.h"
#include "native_part_members.h"

struct TButton::Native {
  explicit Native(TButton& button) : widget(qm47::vcl::qt::NativeWidget(*button.Form())) {
    // Tab reaches it; Space, Return and the keypad's Enter press it while it
    // has the focus, as a focused button does on Windows, and it shows as
    // the default button meanwhile. The arrow keys move the focus on to the
    // next enabled button in tab order, which QPushButton does by itself.
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.setAutoDefault(true);
    QObject::connect(&widget, &QPushButton::clicked, [&button] { button.Click(); });
    // A child shows with its window. Shown here, before its bounds are set,
    // Qt would size it from its font first, which starts the font database
    // before the window is mapped; so only a button added to a window that
    // is already on the screen is shown by itself.
    if (widget.parentWidget()->isVisible()) widget.show();
  }
  QPushButton widget;
};

template class qm47::vcl::NativePart<TButton>;

QWidget* qm47::vcl::qt::NativeWidget(const TButton& button) { return &button.NativeHandle()->widget; }

void TButton::NativeNameChanged() { native_->widget.setObjectName(QString::fromStdString(Name())); }

void TButton::NativeCaptionChanged() { native_->widget.setText(QString::fromLocal8Bit(Caption())); }

void TButton::NativeBoundsChanged() {
  const TRect& bounds = BoundsRect();
  native_->widget.setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

void TButton::NativeEnabledChanged() { native_->widget.setEnabled(Enabled()); }

bool TButton::Focused() const { return native_->widget.hasFocus(); }
