// Error numbers of the installer: DOS extended error codes plus a few of its own.
//
// Every file operation of the installer returns 0 or one of these numbers, so the
// failure paths keep the meaning they have on DOS even though the host is Linux.
#pragma once

namespace vel::dos {

inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kOutOfMemory = 8;
inline constexpr int kBadFormat = 11;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kWriteProtected = 19;
inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 39;
inline constexpr int kCannotOpen = 65;
inline constexpr int kFileExists = 80;

// Installer's own codes.
inline constexpr int kShortHeader = 29;   // fewer than 21 header bytes (ReadCompressedName)
inline constexpr int kSizeMismatch = 30;  // copy and source differ in size
inline constexpr int kSameFile = 6000;    // source and target are one file

// Maps an errno value to the DOS extended error of the same meaning.
int FromErrno(int err);

}  // namespace vel::dos
