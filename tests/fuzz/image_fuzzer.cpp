// libFuzzer target: the volume map of an image whose sectors 16 to 79, and from 256 on (where
// UDF has its anchor and usually its partition), come from the input, the checks made of it,
// and, where they pass, the new image's contents (copy, relocation, patch, verification) and a
// patch in place. A build that the checks let through must verify: a verification failure
// there is a finding. So is a run that reports success after which a file of the source no
// longer reads back its bytes through the new image's map (content_oracle.h).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "disc/volume_map.h"
#include "ops/auto_start.h"
#include "ops/build.h"
#include "ops/checks.h"
#include "ops/half_patch.h"
#include "ops/job_settings.h"
#include "ops/system_cnf.h"
#include "ops/verify.h"

#include "content_oracle.h"

namespace {

constexpr size_t SECTOR = 2048;

// An image over an anonymous file holding bytes.
Image_File memory_file(const char* name, const std::vector<uint8_t>& bytes)
{
    int fd = memfd_create(name, 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        __builtin_trap();
    return Image_File{name, fd, bytes.size()};
}

// Traps when an operation that the checks let through ends in a failed verification.
void expect_verified(bool ok, const std::string& error)
{
    if (!ok && error.find("does not check out") != std::string::npos) {
        fprintf(stderr, "%s\n", error.c_str());
        __builtin_trap();
    }
}

// Traps when a run that reported success left a file reading back other bytes.
void expect_same_files(const std::string& difference)
{
    if (!difference.empty()) {
        fprintf(stderr, "content oracle: %s\n", difference.c_str());
        __builtin_trap();
    }
}

// A job on the source, as the commands fill it.
Job_Settings fuzz_job(const Image_File& source)
{
    Job_Settings job;
    init_settings(job);
    job.inname = "fuzz.iso";
    job.outname = "new.iso";
    job.infile = source;
    return job;
}

// A new image with the hole at start, as the a and n commands build it from the source (whose
// bytes are bytes).
void build(const std::vector<uint8_t>& bytes, const Image_File& source, const Volume_Map& map, uint32_t start)
{
    std::string error;
    // As the program opens a source: a half-done patch only when both places hold one file.
    if (!check_source_for_hole(map, "fuzz.iso", start, PATCH_SECTOR, &error) || !check_half_patch(source, map, &error))
        return;
    Job_Settings job = fuzz_job(source);
    job.StartLBA = start;
    job.EndLBA = PATCH_SECTOR;
    job.outfile = memory_file("new.iso", {});
    const bool built = write_new_image(job, map, job.outfile, &error);
    expect_verified(built, error);
    if (built)
        expect_same_files(content_difference(bytes, map, job.outfile.fd,
                                             Sector_Shift{start, hole_sector_count(start, PATCH_SECTOR)}, false));
    close(job.outfile.fd);
}

// The image patched in place, as the p command does it.
void patch(const std::vector<uint8_t>& bytes, const Volume_Map& map)
{
    std::string error;
    if (!check_patch_in_place(map, "fuzz.iso", &error) || !check_system_cnf(map, "fuzz.iso", &error))
        return;
    Job_Settings job = fuzz_job(Image_File{});
    job.outname = "fuzz.iso";
    job.outfile = memory_file("fuzz.iso", bytes);
    Patch_Job p{map, {}, {}};
    if (check_half_patch(job.outfile, map, &error) && read_patched_file(job.outfile, map, Sector_Shift{0, 0}, &p.patched_bytes, &error)) {
        const bool patched = patch_in_place(job, p, &error);
        expect_verified(patched, error);
        if (patched)
            expect_same_files(content_difference(bytes, map, job.outfile.fd, Sector_Shift{0, 0}, true));
    }
    close(job.outfile.fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The operations narrate what they do; nobody reads it here.
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 96 * SECTOR)
        return 0;
    // Input sectors 0 to 63 become sectors 16 to 79; the rest, sectors 256 on.
    const size_t low = std::min<size_t>(size, 64 * SECTOR);
    std::vector<uint8_t> image(16 * SECTOR, 0);
    image.insert(image.end(), data, data + low);
    if (size > low) {
        image.resize(256 * SECTOR, 0);
        image.insert(image.end(), data + low, data + size);
    }
    image.resize((image.size() + SECTOR - 1) / SECTOR * SECTOR, 0);

    const Image_File source = memory_file("fuzz.iso", image);
    Volume_Map map;
    std::string error;
    if (build_volume_map(source, "SYSTEM.CNF", &map, &error)) {
        const uint32_t best = find_start_lba(map, PATCH_SECTOR);
        build(image, source, map, best != 0 ? best : map.fixed_last + 1 + static_cast<uint32_t>(size % 7));
        patch(image, map);
    }
    close(source.fd);
    return 0;
}
