/*
 * Builds the one-line reports of a failed open or send and writes them out. OpenMeaning and
 * WriteMeaning choose words for an error code, Reason joins them to the number and the system's
 * text, and the two line functions put the port and its device in front. Report then sends the
 * finished line to the debugger output and, where standard error is a disk file, to that too.
 * Windows calls made here can change GetLastError, so a caller must read the error before calling
 * in and set it again afterwards.
 */
#include "port_report.h"

#include <array>

namespace qm47::winfile::win32 {
namespace {

constexpr std::string_view kLocalDevicePrefix = "\\\\.\\";

// What a failed open usually means, and what mends it, after the error.
struct Meaning {
  // Empty when the code has no words here; Reason then gives the number and system text alone.
  std::string summary;
  std::string remedy;  // empty: none to give
};

Meaning OpenMeaning(std::string_view name, DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return {"no such port on this computer",
              "a USB serial adapter usually gets another number: give it " + std::string(name) +
                  " in Device Manager (Ports (COM & LPT), the adapter, Properties, Port Settings, Advanced, COM "
                  "Port Number)"};
    case ERROR_ACCESS_DENIED:
      return {
          "access denied: another program has the port open (Windows gives a port to one program at a "
          "time), or this account may not use it",
          "end that program or close its connection, then try again"};
    case ERROR_SHARING_VIOLATION:
      return {"in use by another program", "end that program or close its connection, then try again"};
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
      return {"the device does not answer", "is the adapter unplugged?"};
    default:
      return {};
  }
}

// Kept apart from OpenMeaning because one code can mean different things: ERROR_ACCESS_DENIED on
// an open suggests another program has the port, but on a port already open it is read as a lost
// device.
Meaning WriteMeaning(DWORD error) {
  switch (error) {
    case ERROR_SEM_TIMEOUT:
    case ERROR_COUNTER_TIMEOUT:
      return {"the write timed out: the device is holding the line (flow control), or is switched off", ""};
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
      return {"the device is gone", "plug the adapter back in, then close the connection and open it again"};
    default:
      return {};
  }
}

// "summary (error 5: text); remedy", or "error 87: text" where there are no
// words of ours to add.
std::string Reason(const Meaning& meaning, DWORD error) {
  const std::string code = "error " + std::to_string(error) + ": " + SystemMessage(error);
  // A write that fails with ERROR_SEM_TIMEOUT has a summary but no remedy, so its reason ends
  // after "(error 121: ...)".
  std::string reason = meaning.summary.empty() ? code : meaning.summary + " (" + code + ")";
  if (!meaning.remedy.empty()) reason += "; " + meaning.remedy;
  return reason;
}

}  // namespace

std::string DosDeviceOf(std::string_view name) {
  // QueryDosDevice takes the bare name, so "\\.\COM10" is looked up as "COM10". A name shorter
  // than the prefix is safe here, since substr stops at its end.
  if (name.substr(0, kLocalDevicePrefix.size()) == kLocalDevicePrefix) name.remove_prefix(kLocalDevicePrefix.size());
  if (name.empty()) return {};
  // Targets of one name, each ended by a null; the first is the one in use.
  std::array<char, 4096> targets{};
  // Zero means the lookup failed, as for an unknown name or targets too long for the buffer; the
  // caller gets an empty device.
  if (QueryDosDeviceA(std::string(name).c_str(), targets.data(), static_cast<DWORD>(targets.size())) == 0) return {};
  return targets.data();
}

std::string SystemMessage(DWORD error) {
  std::array<char, 512> text{};
  // No insert arguments are passed, so placeholders such as %1 must be left in the text
  // unexpanded.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text.data(), static_cast<DWORD>(text.size()), nullptr);
  std::string message(text.data(), length);
  // One line: the system's texts end with CR LF, and a few hold one inside.
  for (char& c : message) {
    // Done before the trim below, which looks for spaces and tabs and so also removes a line break
    // at the end.
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == '\t')) message.pop_back();
  return message.empty() ? "no text for this error" : message;
}

std::string OpenFailureLine(std::string_view name, std::string_view device, DWORD error) {
  std::string line = "cannot open " + std::string(name);
  line += device.empty() ? ", which no device is" : ", which is " + std::string(device);
  return line + ": " + Reason(OpenMeaning(name, error), error);
}

std::string WriteFailureLine(std::string_view name, std::string_view device, DWORD error, DWORD written, DWORD length) {
  std::string line = "cannot send to " + std::string(name);
  if (!device.empty()) line += " (" + std::string(device) + ")";
  line += ": ";
  // Zero stands for a short write, not a Windows error: 3 bytes written of 8 gives "only 3 of 8
  // bytes", and no system text is looked up.
  if (error == 0) {
    return line + "only " + std::to_string(written) + " of " + std::to_string(length) +
           " bytes went out before the port's write time-out: the device is holding the line (flow control), "
           "or is switched off";
  }
  return line + Reason(WriteMeaning(error), error);
}

void Report(const std::string& line) {
  const std::string text = "QM47: " + line;
  OutputDebugStringA((text + "\n").c_str());
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  // The handle is null when the process has no standard error.
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE || GetFileType(errors) != FILE_TYPE_DISK) return;
  const std::string fileLine = text + "\r\n";
  DWORD written = 0;
  // A failure here has nowhere else to be told.
  static_cast<void>(WriteFile(errors, fileLine.data(), static_cast<DWORD>(fileLine.size()), &written, nullptr));
}

}  // namespace qm47::winfile::win32
