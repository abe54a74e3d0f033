#include "ops/dummy.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/io.h"
#include "fileio/output.h"
#include "fileio/replace_rights.h"
#include "fileio/progress.h"
#include "fileio/replace.h"
#include "ops/console.h"
#include "ops/step_hook.h"
#include "fileio/interrupt.h"

namespace {

// Bytes handed to one write.
constexpr size_t BLOCK = 1u << 20;

// Writes size zero bytes to fd in blocks, stopping when interrupted. Gives false with the
// reason (none when interrupted).
bool write_zero_blocks(int fd, uint64_t size, std::string* why)
{
    // calloc rather than new: a failure here is this step's to tell, not the failed-allocation
    // handler's, which would end the run with the short dummy left behind.
    std::unique_ptr<uint8_t, decltype(&free)> zeros(static_cast<uint8_t*>(calloc(1, BLOCK)), &free);
    if (!zeros) {
        *why = "out of memory";
        return false;
    }
    // Each turn writes at least one byte or ends the loop.
    for (uint64_t done = 0; done < size && !interrupted();) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(BLOCK, size - done));
        const ssize_t put = write(fd, zeros.get(), want);
        // A write cut short by a signal leaves the run interrupted: the only handlers are
        // interrupt.cpp's, which do not restart it.
        if (put <= 0) {
            if (!interrupted())
                *why = io_reason(put < 0 ? last_error() : IO_SHORT);
            return false;
        }
        done += static_cast<uint64_t>(put);
        progress_advance(static_cast<uint64_t>(put));
        step_done("zeros", fd);
    }
    return !interrupted();
}

// Writes the dummy's zero bytes into a temporary file beside name that takes the name once it
// is whole, so that a run killed meanwhile leaves the name empty, not a dummy of the wrong size.
bool write_beside(const char* name, uint64_t size, std::string* why)
{
    Pending_File pending;
    int rc = pending_create(name, pending);
    if (rc != 0) {
        *why = std::string("could not create a temporary file beside it: ") + io_reason(rc);
        return false;
    }
    bool ok = write_zero_blocks(pending.fd, size, why);
    rc = ok ? pending_commit(pending) : 0;
    if (rc != 0) {
        *why = io_reason(rc);
        ok = false;
    }
    if (!ok)
        pending_discard(pending);
    return ok;
}

// Gives fd (opened as name) size zero bytes: allocated at once where the file system can (they
// read back as zeros); elsewhere written in blocks, where a full disk shows in the writes,
// into a temporary file beside a regular file and into anything else directly.
bool fill_with_zeros(int fd, const char* name, uint64_t size, std::string* why)
{
    if (size == 0)
        return true;
    if (fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) {
        progress_advance(size);
        return true;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return write_beside(name, size, why);
    return write_zero_blocks(fd, size, why);
}

}  // namespace

bool make_dummy_file(Job_Settings job, std::string* err)
{
    printf("\nGenerating dummy file %s\nSize : %u bytes\n", job.outname, job.sizeDummy);
    printf("Please Wait...\n");
    // A new empty file goes under the name (through its links, as cp writes); the file that
    // was there keeps its data under any other name it has.
    Output_Name out;
    std::string reason;
    if (resolve_output(job.outname, out, &reason) != 0 || may_replace(out, &reason) != 0) {
        *err = std::string("Error: ") + job.outname + " " + reason;
        return false;
    }
    int fd = -1;
    const int rc = open_output(out, O_WRONLY, fd);
    if (rc != 0) {
        *err = std::string("Error: couldn't make file ") + job.outname + "\n   could not create " + job.outname +
               ": " + io_reason(rc);
        return false;
    }
    progress_start(job.sizeDummy);
    std::string why;
    bool ok = fill_with_zeros(fd, job.outname, job.sizeDummy, &why);
    progress_end();
    struct stat written;
    const bool known = fstat(fd, &written) == 0;
    if (close(fd) != 0 && ok) {
        why = io_reason(last_error());
        ok = false;
    }
    if (!ok || interrupted()) {
        // A dummy shorter than asked is of no use; a device is never removed.
        if (known)
            remove_output(out, written);
        *err = std::string("Error: couldn't write file ") + job.outname + ": " + why;
        return false;
    }
    say("Done.\n");
    return true;
}
