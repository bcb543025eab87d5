#pragma once

#include <filesystem>
#include <string>

// A folder of its own for one test, under the system's temporary folder and named after the
// program and the test, made empty when it is created and removed when it goes.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `contents` to the file `name` in the folder; returns the file's path.
    std::string write(const std::string& name, const std::string& contents) const;

private:
    std::filesystem::path path_;
};
