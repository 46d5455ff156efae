#include "win32_error.h"

#include <cerrno>

namespace qm47::winfile::posix {

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;  // what Windows says for a COM port that is not there
    case ENXIO:
    case ENODEV:
      return ERROR_DEVICE_NOT_CONNECTED;  // a node with no device behind it
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBUSY:        // a terminal in exclusive mode (TIOCEXCL) refusing another opener
    case EWOULDBLOCK:  // only flock(LOCK_NB) reports it to us: writes wait instead
      return ERROR_SHARING_VIOLATION;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTTY:
      return ERROR_INVALID_FUNCTION;  // a path that is no terminal cannot be a serial port
    case ENOSYS:
    case EOPNOTSUPP:
      return ERROR_NOT_SUPPORTED;
    case ENAMETOOLONG:
    case ELOOP:
      return ERROR_BAD_PATHNAME;
    case ETIMEDOUT:
      return ERROR_SEM_TIMEOUT;  // Windows' word for a serial write that ran out of time
    case EIO:
      return ERROR_IO_DEVICE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

DWORD Win32ErrorFromDeviceLookup(const DeviceLookup& lookup) {
  switch (lookup.fault) {
    case DeviceLookupFault::None:
      return ERROR_SUCCESS;
    case DeviceLookupFault::EntryNotALink:
    case DeviceLookupFault::NotACharacterDevice:
    case DeviceLookupFault::EntriesDisagree:
    case DeviceLookupFault::MapFolderNotAFolder:
      return ERROR_BAD_DEVICE;  // the map names something, but no one device
    case DeviceLookupFault::MapFolderUnreadable:
    case DeviceLookupFault::SystemError:
      return Win32ErrorFromErrno(lookup.systemError);  // a dangling link is a port that is not there
  }
  return ERROR_GEN_FAILURE;
}

DWORD Win32ErrorFromOpenFault(const OpenFault& fault) {
  if (fault.holder) return ERROR_SHARING_VIOLATION;
  if (fault.notASerialLine) return ERROR_INVALID_FUNCTION;  // as for a path that is no terminal
  if (fault.changedWhileOpening) return ERROR_BAD_DEVICE;
  return Win32ErrorFromErrno(fault.systemError);
}

DWORD Win32ErrorFromSend(int error, bool noTimer) {
  if (noTimer && error == EAGAIN) return ERROR_NOT_ENOUGH_QUOTA;
  return Win32ErrorFromErrno(error);
}

}  // namespace qm47::winfile::posix
