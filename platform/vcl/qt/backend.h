#pragma once
// How the backend's files reach each other's widgets; the state behind them
// stays in each file's own Native struct.

class QWidget;
class TButton;
class TForm;

namespace qm47::vcl::qt {

QWidget* NativeWidget(const TForm& form);
QWidget* NativeWidget(const TButton& button);

}  // namespace qm47::vcl::qt
