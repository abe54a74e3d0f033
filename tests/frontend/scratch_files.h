#pragma once
// Small file helpers of the front-end's tests that run the real programs.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// The files and folders directly in a folder, hidden ones included.
inline std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Writes text to a file, made runnable when it is a script.
inline void write_file(const std::string& path, const std::string& text, bool program = false)
{
    std::ofstream(path) << text;
    if (program)
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}
