/*
 * Translates errno values into the installer's DOS error numbers through a fixed table in which
 * several errno values may share one number.
 */
#include "install/dos_error.h"

#include <cerrno>

namespace vel::dos {

namespace {

struct ErrnoMapping {
    int err;
    int dos;
};

constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kFileNotFound},    {ENOTDIR, kPathNotFound},    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},     {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},    {EPERM, kAccessDenied},      {EISDIR, kAccessDenied},
    {EEXIST, kAccessDenied},    {EBADF, kInvalidHandle},     {ENOMEM, kOutOfMemory},
    {EROFS, kWriteProtected},   {EIO, kGeneralFailure},      {ETXTBSY, kSharingViolation},
    {EBUSY, kSharingViolation}, {ENOSPC, kDiskFull},         {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},         {ENODEV, kInvalidDrive},     {ENXIO, kInvalidDrive},
};

}  // namespace

int FromErrno(int err) {
    for (const ErrnoMapping& m : kErrnoTable)
        if (m.err == err) return m.dos;
    // A value outside the table gives 31, and so does 0, so call this only after a failure, not to
    // turn success into kOk.
    return kGeneralFailure;
}

}  // namespace vel::dos
