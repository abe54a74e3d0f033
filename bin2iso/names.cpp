#include "names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "fileio/paths.h"

namespace {

// Whether path names something other than a folder.
bool is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// name inside folder, unless name is absolute.
std::string joined(const std::string& folder, const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : folder + "/" + name;
}

// The one entry of folder called name, letter case ignored; empty when none or several.
std::string by_case(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return "";
    std::string found;
    int matches = 0;
    while (const dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && is_file(folder + "/" + e->d_name)) {
            found = folder + "/" + e->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1 ? found : "";
}

}  // namespace

std::string find_named_file(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return "";
    const std::string as_written = joined(folder, name);
    if (is_file(as_written))
        return as_written;
    const size_t cut = name.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.empty())
        return "";
    if (cut != std::string::npos && is_file(folder + "/" + last))
        return folder + "/" + last;
    return by_case(folder, last);
}

std::string find_beside(const std::string& path, const char* ext)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot) : path;
    const size_t stem_slash = stem.rfind('/');
    const std::string folder = folder_of(path);
    const std::string name = (stem_slash == std::string::npos ? stem : stem.substr(stem_slash + 1)) + ext;
    const std::string found = is_file(folder + "/" + name) ? folder + "/" + name : by_case(folder, name);
    // Named as the image is: a bare name stays bare.
    return slash == std::string::npos && found.rfind("./", 0) == 0 ? found.substr(2) : found;
}

std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool has_extension(const std::string& name, const char* ext)
{
    const std::string e = ext;
    return name.size() > e.size() && strcasecmp(name.c_str() + name.size() - e.size(), ext) == 0;
}

std::string fault_in(const std::string& path, const std::string& fault)
{
    return path + (fault.rfind("line ", 0) == 0 ? ", " : ": ") + fault;
}
