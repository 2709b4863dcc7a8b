// planted: monitor/Planted.cpp
// found: in its source and in its object
#include <filesystem>
#include <unistd.h>
bool forget(const char *path)
{
    std::error_code error;
    return ::unlink(path) == 0 || std::filesystem::remove(path, error);
}
