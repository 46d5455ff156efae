// qm47-wayland-input: a pointer and a keyboard of their own in a Wayland
// compositor's seat (wlroots' virtual-pointer and virtual-keyboard
// protocols), driven line by line from standard input:
//   click X Y W H   a left click at X,Y of a W x H layout (the output's)
//   key NAME        a key pressed and released (an X keysym name: Return, Tab, space)
// Each line is answered "done" once the compositor has taken it (a round
// trip), or "failed: why". Both devices join the seat at start and stay
// until standard input ends: a seat's keyboard that comes and goes between
// keys loses the ones its client has not bound yet.
//
// Debian 12 has no tool that makes a virtual pointer; wtype makes a keyboard
// per call, which is what loses keys.

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string kind(interface);
  if (kind == wl_seat_interface.name && globals.seat == nullptr) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (kind == zwlr_virtual_pointer_manager_v1_interface.name) {
    globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (kind == zwp_virtual_keyboard_manager_v1_interface.name) {
    globals.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void Withdrawn(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener{Announced, Withdrawn};

std::uint32_t Now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

struct XkbContextFree {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbKeymapFree {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// The keymap's text in a memory file, as the protocol hands it over.
int KeymapFile(const std::string& text) {
  const int fd = memfd_create("qm47-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  const auto size = static_cast<ssize_t>(text.size() + 1);  // with its NUL, as the compositor maps it
  if (write(fd, text.c_str(), static_cast<std::size_t>(size)) != size) {
    close(fd);
    return -1;
  }
  return fd;
}

// The evdev code of the first key whose unshifted symbol is `keysym`.
int KeyCodeOf(xkb_keymap* keymap, xkb_keysym_t keysym) {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols);
    for (int i = 0; i < count; ++i) {
      if (symbols[i] == keysym) return static_cast<int>(key) - 8;  // xkb's codes are evdev's plus 8
    }
  }
  return -1;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::perror("qm47-wayland-input: cannot connect to the compositor");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.seat == nullptr || globals.pointers == nullptr || globals.keyboards == nullptr) {
    static_cast<void>(
        std::fputs("qm47-wayland-input: the compositor has no seat, or no virtual pointer or keyboard\n", stderr));
    return 1;
  }

  const std::unique_ptr<xkb_context, XkbContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  const xkb_rule_names us{.rules = "evdev", .model = "pc105", .layout = "us", .variant = "", .options = ""};
  const std::unique_ptr<xkb_keymap, XkbKeymapFree> keymap(
      context ? xkb_keymap_new_from_names(context.get(), &us, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr);
  char* const keymapText = keymap ? xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  if (keymapText == nullptr) {
    static_cast<void>(std::fputs("qm47-wayland-input: cannot make a keymap\n", stderr));
    return 1;
  }
  const std::string text(keymapText);
  std::free(keymapText);
  const int keymapFd = KeymapFile(text);
  if (keymapFd < 0) {
    std::perror("qm47-wayland-input: keymap file");
    return 1;
  }

  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymapFd,
                                 static_cast<std::uint32_t>(text.size() + 1));
  close(keymapFd);
  if (wl_display_roundtrip(display) < 0) {
    static_cast<void>(std::fputs("qm47-wayland-input: the compositor refused the devices\n", stderr));
    return 1;
  }
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "click") {
      std::uint32_t x = 0, y = 0, width = 0, height = 0;
      if (!(words >> x >> y >> width >> height)) {
        std::cout << "failed: click X Y WIDTH HEIGHT" << std::endl;
        continue;
      }
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "key") {
      std::string name;
      words >> name;
      const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
      const int code = keysym == XKB_KEY_NoSymbol ? -1 : KeyCodeOf(keymap.get(), keysym);
      if (code < 0) {
        std::cout << "failed: no key makes " << name << std::endl;
        continue;
      }
      zwp_virtual_keyboard_v1_key(keyboard, Now(), static_cast<std::uint32_t>(code), WL_KEYBOARD_KEY_STATE_PRESSED);
      zwp_virtual_keyboard_v1_key(keyboard, Now(), static_cast<std::uint32_t>(code), WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
      std::cout << "failed: unknown command " << command << std::endl;
      continue;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::cout << "failed: the compositor has gone" << std::endl;
      return 1;
    }
    std::cout << "done" << std::endl;
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
