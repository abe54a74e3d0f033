#include "ops/open_job.h"

#include <cerrno>
#include <fcntl.h>

#include "fileio/io.h"
#include "fileio/output.h"
#include "fileio/replace_rights.h"
#include "disc/geometry.h"
#include "disc/volume_map.h"
#include "ops/checks.h"
#include "ops/system_cnf.h"
#include "ops/half_patch.h"
#include "ops/verify.h"
#include "ops/warnings.h"
#include "ops/whole_image.h"

namespace {

// Follows the new image's name as cp follows it and refuses it when it must not be written:
// a link that leads nowhere or that another user planted, or the source itself (the file
// open as the source, whatever name reaches it, or, when the source could not be opened,
// the file called inname): writing it would destroy the source.
bool check_new_image_name(const Job_Settings& job, Output_Name* out, std::string* err)
{
    std::string reason;
    if (resolve_output(job.outname, *out, &reason) != 0 || may_replace(*out, &reason) != 0) {
        *err = std::string("Error: ") + job.outname + " " + reason;
        return false;
    }
    if (!output_is_source(*out, job.infile.fd, job.inname))
        return true;
    *err = std::string("Error: ") + job.outname + " is the source image " + job.inname +
           " itself; name another file for the new image";
    return false;
}

// Creates the new image's name, or puts a new empty file under it: the file that was there
// keeps its data under any other name it has (a hard link). Gives false with the reason.
bool create_new_image(Job_Settings& job, Output_Name& out, std::string* why)
{
    int fd = -1;
    const int rc = open_output(out, O_RDWR, fd);
    if (rc != 0) {
        *why = std::string("could not create ") + job.outname + ": " + io_reason(rc);
        return false;
    }
    job.outfile = Image_File{job.outname, fd, 0};
    return true;
}

// An error line without a reason of its own, with the reason on a line after it.
std::string with_reason(const std::string& line, const std::string& why)
{
    return line + "\n   " + why;
}

// A device is never extended: p refuses one that ends before the patch sector.
bool check_device_reaches_patch(const Image_File& image, std::string* err)
{
    if (is_regular_file(image) || image.length >= sector_offset(PATCH_SECTOR + 1))
        return true;
    *err = "Error: " + image.name + " is a device of " + std::to_string(image.length / SECTOR_BYTES) +
           " sectors, which ends before sector " + std::to_string(PATCH_SECTOR) +
           "; a device cannot be extended to hold SYSTEM.CNF there";
    return false;
}

}  // namespace

bool check_sector_size(const Image_File& image, uint32_t needed_size, std::string* err)
{
    if (detect_sector_size(image.length) == needed_size)
        return true;
    *err = "Error:\n   " + image.name + " sector size does not match needed sector size!\n   Convert " + image.name +
           " to a " + std::to_string(needed_size) + "bytes/sector image first.";
    return false;
}

bool read_root_directory(const Image_File& image, Job_Settings& job, Volume_Map* map, std::string* err)
{
    std::string why;
    if (!build_volume_map(image, PATCHED_FILE, map, &why)) {
        *err = unreadable_image_error(image, why);
        return false;
    }
    job.RootDirLBA = map->root_lba;
    job.SizeOfRootDir = map->root_size;
    return true;
}

bool open_new_image_job(Job_Settings& job, char command, Volume_Map* map, std::string* err)
{
    const bool normal = command == 'n';
    std::string unread, uncreated;
    const bool source = open_image(job.inname, Open_Mode::Read, &job.infile, &unread);
    Output_Name out;
    if (normal && !check_new_image_name(job, &out, err))
        return false;
    bool created = normal && create_new_image(job, out, &uncreated);
    if (!source) {
        *err = with_reason(std::string(normal ? "Error cannot open file " : "Error opening ") + job.inname, unread);
        return false;
    }
    if (!check_sector_size(job.infile, job.SectorSize, err))
        return false;
    if (!normal) {
        if (!check_new_image_name(job, &out, err))
            return false;
        created = create_new_image(job, out, &uncreated);
    }
    if (!created) {
        *err = with_reason(std::string(normal ? "Error could not create file " : "Error making ") + job.outname,
                           uncreated);
        return false;
    }
    return read_root_directory(job.infile, job, map, err) && check_whole_image(*map, job.inname, err) &&
           check_half_patch(job.infile, *map, err);
}

bool open_patch_job(Job_Settings& job, Patch_Job* p, std::string* err)
{
    std::string ignored;
    if (!open_image(job.outname, Open_Mode::Update, &job.outfile, &ignored)) {
        *err = with_reason(std::string("Error opening file: ") + job.outname, ignored);
        return false;
    }
    // Two patches at once, or a writer meanwhile, would make the final check fail falsely.
    if (lock_file(job.outfile.fd) == EWOULDBLOCK) {
        *err = std::string("Error: ") + job.outname +
               " is in use: another program (another vintrel p?) holds a lock on it; try again once it is done";
        return false;
    }
    if (!check_sector_size(job.outfile, job.SectorSize, err) || !read_root_directory(job.outfile, job, &p->map, err) ||
        !check_whole_image(p->map, job.outname, err) || !check_half_patch(job.outfile, p->map, err) ||
        !check_patch_in_place(p->map, job.outname, err))
        return false;
    if (!check_device_reaches_patch(job.outfile, err))
        return false;
    p->warnings = image_warnings(p->map, job.outname, true);
    const std::string overwritten = patch_sector_warning(p->map, job.outname);
    if (!overwritten.empty())
        p->warnings.push_back(overwritten);
    // A missing or oversized SYSTEM.CNF is told by patch_for_gs2, after its first words.
    return !check_system_cnf(p->map, job.outname, &ignored) ||
           read_patched_file(job.outfile, p->map, Sector_Shift{0, 0}, &p->patched_bytes, err);
}

void close_job(Job_Settings& job)
{
    std::string ignored;
    close_image(&job.infile, &ignored);
    close_image(&job.outfile, &ignored);
}
