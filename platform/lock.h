// Byte-range locks, the station number and named semaphores of network
// operation, on POSIX open-file-description locks (fcntl F_OFD_SETLK).
//
// An OFD lock belongs to the open file, not to the process: two opens of one
// file exclude each other on the same bytes whether they are in one process,
// two threads or two processes, on a local disk or on a network file system
// that passes locks on (NFSv4, SMB with byte-range locks), and the system
// drops the locks of a process that dies. Every lock here is a write lock:
// the ranges are those of the old share-mode locks, which had no read locks.
//
// Stations. VELMAR_STATION=n (1-254) names the station. Without it, and with
// VELMAR_SHARE naming the shared directory, the first of the files
// "001$STA" ... "254$STA" there that no other run holds locked gives the
// number; the lock is held until the run ends. Neither set: no network.
// Semaphores are files "NAME.SEM" in the shared directory (the start
// directory when VELMAR_SHARE is not set), held locked while taken.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::platform {

// What the system answered to one lock attempt.
enum class LockAnswer : uint8_t {
    Granted,
    Violation,     // another open of the file holds bytes of the range
    BadHandle,     // the handle is no open file
    NoResources,   // the system's lock table is full
    NotSupported,  // the file system takes no locks
    Other,
};

// One attempt at the range [offset, offset + length); *sysError gets errno
// for Other.
LockAnswer TryLockRange(int fd, uint64_t offset, uint64_t length, int* sysError = nullptr);

// The share mode of an open file on a network, as a lock on one byte far
// behind every lock range: a shared open reads it, an exclusive one writes
// it, so an exclusive open and any other open of the file exclude each
// other. False when another open's mode refuses this one.
bool TakeShareMode(int fd, bool exclusive);
// Waits for a read lock on the range (writers of it exclude it): false when
// the system refuses it.
bool WaitReadLock(int fd, uint64_t offset, uint64_t length);
// Releases the range (nothing when it is not held).
void UnlockRange(int fd, uint64_t offset, uint64_t length);
// Whether another open of the file holds any of the bytes (a test probe).
bool RangeHeldElsewhere(int fd, uint64_t offset, uint64_t length);

// The wait between two attempts: waits * 1 ms, at least a yield.
void LockPause(int waits);

// The network as start-up found it.
struct Station {
    int number = 0;              // 0: no network
    std::string shareDirectory;  // with a trailing '/', or empty
    std::string userName;        // up to 10 characters
    int stationFile = -1;        // the held "%03d$STA" file, or -1
};

// Reads VELMAR_STATION, VELMAR_SHARE and VELMAR_USER (else the login name);
// allocates a station file when only the shared directory is given.
Station DetectStation();
// Gives the station file and every semaphore back.
void ReleaseStation(Station& station);

// Named semaphores held by this run, by upper-case name.
class Semaphores {
  public:
    Semaphores() = default;
    ~Semaphores() { ReleaseAll(); }
    Semaphores(const Semaphores&) = delete;
    Semaphores& operator=(const Semaphores&) = delete;
    // Takes the name in the directory (trying `tries` times, waits between):
    // true when this run holds it now.
    bool Take(const std::string& directory, std::string_view name, int tries, int waits);
    void Release(std::string_view name);
    void ReleaseAll();

  private:
    struct Held {
        std::string name;
        int fd;
    };
    std::vector<Held> held_;
};

}  // namespace vel::platform
