/*
 * Turns a result code into a short phrase followed by its decimal number, for text that people
 * read. The switch only picks the phrase and leaves the pointer null when no case matches, and the
 * last line chooses the form of the message from that pointer alone.
 */
#include "platform/common/win_error_text.h"

namespace dezodi::platform {

std::string DescribeWinError(WinError error) {
  const char* name = nullptr;
  // There is no default label, so an enumerator added without a case here still gives a usable
  // message: a value of 9999 with no case would read "error 9999".
  switch (error) {
    case WinError::kSuccess:
      name = "success";
      break;
    case WinError::kFileNotFound:
      name = "not found";
      break;
    case WinError::kPathNotFound:
      name = "path not found";
      break;
    case WinError::kAccessDenied:
      name = "access denied";
      break;
    case WinError::kInvalidHandle:
      name = "invalid handle";
      break;
    case WinError::kNotEnoughMemory:
      name = "not enough memory";
      break;
    case WinError::kWriteFault:
      name = "write fault";
      break;
    case WinError::kReadFault:
      name = "read fault";
      break;
    case WinError::kGenFailure:
      name = "device failure";
      break;
    case WinError::kSharingViolation:
      name = "another process holds the file";
      break;
    case WinError::kDiskFull:
      name = "disk full";
      break;
    case WinError::kInvalidParameter:
      name = "invalid parameter";
      break;
    case WinError::kCallNotImplemented:
      name = "not implemented";
      break;
    case WinError::kBadPathname:
      name = "bad path name";
      break;
    case WinError::kMoreData:
      name = "more data";
      break;
    case WinError::kNoMoreItems:
      name = "no more items";
      break;
    case WinError::kNoAccess:
      name = "invalid access to memory";
      break;
    case WinError::kKeyDeleted:
      name = "key marked for deletion";
      break;
    case WinError::kBadDatabase:
      name = "the hive file is not a registry database";
      break;
  }
  // Converted as unsigned, so a code with its top bit set prints as a large positive number.
  std::string code = std::to_string(static_cast<uint32_t>(error));
  return name ? std::string(name) + " (" + code + ")" : "error " + code;
}

}  // namespace dezodi::platform
