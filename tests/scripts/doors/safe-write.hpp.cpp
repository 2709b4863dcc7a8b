// planted: monitor/Planted.hpp
#include <QSaveFile>
// True only if every byte was written and the commit succeeded.
inline bool saveSettings(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}
