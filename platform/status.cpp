/*
 * Turns status codes into short English text, and errno values into status codes. Several errno
 * values fold into one code, and any value not listed becomes kFailed.
 */
#include "platform/status.h"

#include <cerrno>

namespace platform {

// kFailed has no case of its own: it, and any code not listed, reads "system failure".
const char* status_text(int status) {
    switch (status) {
        case kOk:
            return "no error";
        case kNotFound:
            return "not found";
        case kAccessDenied:
            return "access denied";
        case kWriteFailed:
            return "write failed";
        case kRenameFailed:
            return "rename failed";
        case kBadArgument:
            return "bad argument";
        case kAlreadyExists:
            return "already exists";
        case kNotEmpty:
            return "folder not empty";
        case kTooLarge:
            return "file too large";
        case kNotAFile:
            return "not a file";
        case kNoMemory:
            return "out of memory";
        case kLineTooLong:
            return "line too long";
        case kNulInText:
            return "NUL byte in a text";
        case kNameTooLong:
            return "the name is too long";
        default:
            return "system failure";
    }
}

// ENOTDIR counts as not found, a read-only file system as access denied, and a full disc, a size
// limit, a quota or an I/O error as a failed write. kRenameFailed, kTooLarge, kNotAFile,
// kLineTooLong and kNulInText never come from here.
int status_from_errno(int error_number) {
    switch (error_number) {
        case 0:
            return kOk;
        case ENOENT:
        case ENOTDIR:
            return kNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kAccessDenied;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
        case EIO:
            return kWriteFailed;
        case EEXIST:
            return kAlreadyExists;
        case ENOMEM:
            return kNoMemory;
        case ENOTEMPTY:
            return kNotEmpty;
        case ENAMETOOLONG:
            return kNameTooLong;
        case EINVAL:
        // A folder where a file is wanted counts as a bad argument.
        case EISDIR:
            return kBadArgument;
        default:
            return kFailed;
    }
}

}  // namespace platform
