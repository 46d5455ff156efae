// A program whose window cannot be made ends with a failure status and says
// why, rather than running on without a window. Each case forces one of the
// calls to fail in a child process of its own (a death test): a window class
// of the form's name already taken, window creation refused by a CBT hook, no
// GDI handle left for the font.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "native_window.h"

namespace qm47::test {
namespace {

// Refuses the creation of every window of one class. A message box is let
// be, told on stderr (its caption and text, once it has them) and closed at
// once, since no one would click it.
class WindowRefusal {
 public:
  explicit WindowRefusal(const char* refusedClass) {
    refusedClass_ = refusedClass;
    creations_ = SetWindowsHookExA(WH_CBT, RefuseCreation, nullptr, GetCurrentThreadId());
    messageBoxes_ = SetWindowsHookExA(WH_CALLWNDPROCRET, CloseMessageBox, nullptr, GetCurrentThreadId());
  }
  ~WindowRefusal() {
    UnhookWindowsHookEx(messageBoxes_);
    UnhookWindowsHookEx(creations_);
  }
  WindowRefusal(const WindowRefusal&) = delete;
  WindowRefusal& operator=(const WindowRefusal&) = delete;

 private:
  static std::string ClassOf(HWND window) {
    char name[64] = {};
    return std::string(name, static_cast<std::size_t>(GetClassNameA(window, name, sizeof name)));
  }
  // The text of a message box is that of its one static control with text.
  static BOOL CALLBACK FindText(HWND control, LPARAM found) {
    const std::string text = WindowText(control);
    if (lstrcmpiA(ClassOf(control).c_str(), "Static") != 0 || text.empty()) return TRUE;
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
  }
  // Made but not yet created: its class is known already.
  static LRESULT CALLBACK RefuseCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && refusedClass_ != nullptr &&
        lstrcmpiA(ClassOf(reinterpret_cast<HWND>(wParam)).c_str(), refusedClass_) == 0)
      return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK CloseMessageBox(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT& call = *reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call.message == WM_INITDIALOG && ClassOf(call.hwnd) == "#32770") {
      std::string text;
      EnumChildWindows(call.hwnd, FindText, reinterpret_cast<LPARAM>(&text));
      std::fprintf(stderr, "message box titled %s: %s\n", WindowText(call.hwnd).c_str(), text.c_str());
      std::fflush(stderr);
      PostMessageA(call.hwnd, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline const char* refusedClass_ = nullptr;
  HHOOK creations_ = nullptr;
  HHOOK messageBoxes_ = nullptr;
};

// Takes every GDI handle the process may have.
std::vector<HBRUSH> ExhaustGdiHandles() {
  std::vector<HBRUSH> brushes;
  while (HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3))) {
    brushes.push_back(brush);
    if (brushes.size() > 200000) break;  // no limit after all
  }
  return brushes;
}

void CreateTheMainForm() {
  Application.Initialize();
  TQM47f1* form = nullptr;
  Application.CreateForm(form);
  std::fprintf(stderr, "the form was made\n");
  std::fflush(stderr);
  delete form;
}

class WindowFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    // What a failed start says: the call and its error, then the same in a
    // message box that carries the application's title.
    title = Application.Title();
  }
  // A message box needs a button window itself, so refused buttons leave
  // the program only stderr.
  std::string Expected(const char* call, bool messageBoxToo = true) const {
    const std::string why = std::string("Unable to create the window: ") + call + " failed \\(error \\d+\\)";
    return messageBoxToo ? why + "\\s+message box titled " + title + ": " + why : title + ": " + why;
  }
  std::string title;
};

TEST_F(WindowFailureTest, AFormClassNameTakenEndsTheProgram) {
  EXPECT_EXIT(
      {
        WindowRefusal dialogs(nullptr);
        WNDCLASSEXA other{};
        other.cbSize = sizeof other;
        other.lpfnWndProc = DefWindowProcA;
        other.hInstance = GetModuleHandleA(nullptr);
        other.lpszClassName = "QM47Form";
        if (RegisterClassExA(&other) == 0) std::_Exit(99);
        CreateTheMainForm();
      },
      ::testing::ExitedWithCode(1), Expected("RegisterClassEx"));
}

TEST_F(WindowFailureTest, ARefusedFormWindowEndsTheProgram) {
  EXPECT_EXIT(
      {
        WindowRefusal refusal("QM47Form");
        CreateTheMainForm();
      },
      ::testing::ExitedWithCode(1), Expected("CreateWindowEx \\(form\\)"));
}

TEST_F(WindowFailureTest, ARefusedButtonWindowEndsTheProgram) {
  EXPECT_EXIT(
      {
        WindowRefusal refusal("Button");
        CreateTheMainForm();
      },
      ::testing::ExitedWithCode(1), Expected("CreateWindowEx \\(button\\)", /*messageBoxToo=*/false));
}

TEST_F(WindowFailureTest, NoFontEndsTheProgram) {
  EXPECT_EXIT(
      {
        WindowRefusal dialogs(nullptr);
        const std::vector<HBRUSH> brushes = ExhaustGdiHandles();
        if (brushes.empty()) std::_Exit(99);
        CreateTheMainForm();
      },
      ::testing::ExitedWithCode(1), Expected("CreateFont"));
}

// The same calls succeed when nothing stands in their way, so the cases
// above fail for the reason they give.
TEST_F(WindowFailureTest, WithNothingRefusedTheFormIsMade) {
  EXPECT_EXIT(
      {
        WindowRefusal dialogs(nullptr);
        CreateTheMainForm();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "the form was made");
}

}  // namespace
}  // namespace qm47::test
