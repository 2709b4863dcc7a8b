// planted: client/shell/Planted.cpp
#include <QString>
#include <fstream>
// Opening empties the file, and binary mode keeps line ends as given.
bool save(const QString &path, const std::string &text)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
    return bool(out);
}
