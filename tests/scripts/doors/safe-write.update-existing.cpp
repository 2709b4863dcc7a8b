// planted: settings/Planted.cpp
// found: in its source and in its object
#include <filesystem>
// A newer source copied over the file in place.
bool refresh(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::error_code error;
    std::filesystem::copy(from, to, std::filesystem::copy_options::update_existing, error);
    return !error;
}
