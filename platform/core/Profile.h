#pragma once
// The application profile: one INI file per program under the XDG config home,
// "<config>/Velto Lirna/<program>.ini", with the suite's section and key names.
#include <QString>

class QSettings;

namespace platform {

class Profile
{
public:
    explicit Profile(const QString &program);
    ~Profile();
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;

    QString fileName() const;
    int GetProfileInt(const QString &section, const QString &key, int defaultValue) const;
    bool WriteProfileInt(const QString &section, const QString &key, int value);
    QString GetProfileString(const QString &section, const QString &key,
                             const QString &defaultValue = {}) const;
    bool WriteProfileString(const QString &section, const QString &key, const QString &value);
    QByteArray GetProfileBinary(const QString &section, const QString &key) const;
    bool WriteProfileBinary(const QString &section, const QString &key, const QByteArray &value);

private:
    QSettings *m_settings;
};

} // namespace platform
