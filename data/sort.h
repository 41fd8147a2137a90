// The sort engine under INDEX ON, REINDEX and SORT: a work buffer of fixed
// size entries sorted in memory, runs written to temporary files when the
// entries do not fit, merged four at a time, and the bottom-up writing of an
// NDX tree from the sorted entries. Where the entries come from (the table,
// the scope, key evaluation) and what is done with SORT's order (copying the
// records) sit above it: entries arrive through a source callback, record
// numbers leave through a sink callback.
//
// Choices of this implementation:
// - The work buffer is asked for at 48 MiB (tests ask for less), stepping
//   down by 512 bytes or, above 64 KiB, by an eighth; it is not cleared, so
//   only the part the entries fill takes memory (in 2 MiB pages where the
//   system gives them on asking). With 20-byte keys a million records sort
//   in one run, without any file, in about 44 MiB.
// - Each entry comes with a 16-byte sort item in the same buffer (entries
//   per run = buffer / (entry size + 16)): the first 12 primary weights of
//   its key (of a number key its order as an integer) and its place. The
//   quicksort moves the items and compares their prefixes as integers; only
//   equal prefixes are compared by the collation and record number. So the
//   order is exactly the collating comparison's.
// - Merge buffers: the merge shares the work buffer's size among the output
//   and its inputs, rounded down to 512 bytes and at most 1 MiB each; a
//   share under 2048 bytes leaves the files unbuffered. The work buffer is
//   freed before the merge.
// - Index pages are written 256 at a time (they follow each other in the
//   file), and the header last.
// - Run files are numbered from 1 in each generation; the final merge writes
//   "ot$.001". A sort whose entries fit in one buffer creates no file.
// - A descending sort reverses the order of keys only: equal keys keep the
//   order of their records either way.
// - An inner level never leaves a single child for its last page: the page
//   before it takes one child fewer, so every inner page has a keyed entry
//   (except with one key per page, where a lone child gets a page of its own
//   holding only the final pointer).
// - The work directory and the network station number come with the options
//   (a start-up setting and the network layer, both above this level).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "data/file_slots.h"
#include "data/page_file.h"

namespace vel {
struct Runtime;
}

namespace vel::data {

// The largest work buffer: a million entries of 20-byte keys fit in one run.
inline constexpr uint32_t kWorkBufferSize = 48u << 20;
inline constexpr uint32_t kWorkBufferStep = 512;
inline constexpr uint32_t kWorkBufferMinimum = 2048;
inline constexpr int kMergeWays = 4;

// How the keys of a sort compare. Character keys and SORT keys collate on
// primary weights; numeric index keys are doubles.
enum class SortKeyKind : uint8_t { Collated, Double };

struct SortOptions {
    std::string workDirectory;  // empty: the current directory
    int station = -1;           // network station number put before the stems, -1 none
    // Largest work buffer to ask for (tests make it small to force runs).
    uint32_t bufferSize = kWorkBufferSize;
    // Whether a block of that size can be had (tests refuse sizes); unset:
    // the allocation decides.
    std::function<bool(uint32_t)> canAllocate;
    // The progress dialog's title (none when empty; it shows only with SET
    // TALK ON) and the entries expected, from which the number of runs and
    // the dialog's range (2 x runs and a tenth of that) follow. It advances
    // after each run and each merge group and closes with the sort.
    std::string progressTitle;
    uint32_t expectedEntries = 0;
};

// One entry of a source: false at the end. The key is cut or padded with
// NUL bytes to the sort's key length.
using SortSource = std::function<bool(uint32_t& record, std::string& key)>;
using RecordSink = std::function<void(uint32_t record)>;

// The name of run file n of a stem ("t1$", "t2$", "ot$") for these options.
std::string RunFileName(const SortOptions& options, std::string_view stem, int n);

// The size of the work buffer obtained: the largest size from options'
// bufferSize down in steps of 512 that can be had; under 2048 error 9.
uint32_t WorkBufferSize(Runtime& rt, const SortOptions& options);

// SORT's key of one field's raw bytes. Character and other fields keep their
// bytes. In a numeric field the first minus sign becomes 0x1F and, for that
// negative number, every digit d after it becomes '9' - d (blanks and the
// decimal point stay), so that keys of one field order by value.
std::string SortFieldKey(std::string_view raw, bool numeric);
// The key length of SORT entries for fields of these total widths: one
// terminator byte added, rounded up to even.
int SortKeyLength(int totalWidth);

// A part of a SORT key (one field's bytes) and its direction.
struct SortSegment {
    int length = 0;
    bool descending = false;
};

// Sorts the source's entries by key, equal keys by record number, and hands
// the record numbers in that order to the sink. Errors: 9 no work buffer or
// an entry (with its item) larger than it, the file layer's error for a run
// file that cannot be created or written, 101 (after the file error box
// naming it) for a run that cannot be opened for its merge; whatever the
// source or sink raises passes through. The temporary files are gone in every case.
void SortRecords(Runtime& rt, FileSlots& slots, const SortOptions& options, int keyLength,
                 bool descending, const SortSource& source, const RecordSink& sink);
// The same with the key compared part by part, each part in its own
// direction (the parts' lengths add up to at most the key length).
void SortRecords(Runtime& rt, FileSlots& slots, const SortOptions& options, int keyLength,
                 std::span<const SortSegment> segments, const SortSource& source,
                 const RecordSink& sink);

// Fills a freshly created index (CreateNdx: header and empty root) with the
// source's entries, writing leaf pages from page 1 and the inner levels
// bottom-up, then root and page count into the header. Keys are taken in the
// index's key length; equal keys are all kept (unique indexes are filled by
// inserting instead). 83 when a page cannot be reached for writing.
void BuildNdx(Runtime& rt, FileSlots& slots, const SortOptions& options, PageFile& file,
              const SortSource& source);

}  // namespace vel::data
