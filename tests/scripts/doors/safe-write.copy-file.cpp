// planted: lcr/Planted.cpp
#include <filesystem>
// Replaces an existing target; errors throw, as no error_code is passed.
bool replace(const std::filesystem::path &from, const std::filesystem::path &to)
{
    namespace fs = std::filesystem;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}
