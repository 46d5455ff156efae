#pragma once
// The one line on standard error that each open of a port and each failed
// send leaves, as Qt leaves its warnings there (and the journal keeps them
// for a program started from the desktop): which port, which device and
// from where, why it failed in words, and what usually mends it. Made here
// from what the lower layers found; nothing else decides its words.

#include <optional>
#include <string>
#include <string_view>

#include "device_map.h"
#include "open_fault.h"
#include "port_name.h"
#include "thread_alarm.h"

namespace qm47::winfile::posix {

// "COM1 is /dev/ttyUSB0, from the map entry ...": the open succeeded.
std::string OpenedLine(const ComPort& port, const DeviceLookup& lookup, const LockFileOutcome& lockFile);

// The map named no device that could be opened.
std::string LookupFailureLine(const ComPort& port, const DeviceLookup& lookup);

// The device was found but could not be taken.
std::string OpenFailureLine(const ComPort& port, const DeviceLookup& lookup, const OpenFault& fault);

struct SendFailure {
  int systemError = 0;         // the errno behind it
  bool leftQueued = false;     // the driver still holds some of it after the discard
  bool systemConsole = false;  // the device is the system console
  bool noTimer = false;        // no timer for the time limit could be made (systemError is timer_create's)
  std::optional<SignalQueue> signalQueue{};  // noTimer: the user's queued signals and their limit
};

// A send to an open port failed.
std::string WriteFailureLine(const ComPort& port, std::string_view device, const SendFailure& failure);

// Writes "<program>: <line>\n" to standard error, never waiting on it
// (report_output.h).
void Report(const std::string& line);

}  // namespace qm47::winfile::posix
