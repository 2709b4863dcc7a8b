/*
 * Stores a program's settings in an INI file through QSettings, addressing each value as
 * "section/key". Reads come from the QSettings object, while each write is synced to disk before
 * it returns, so its result tells whether the file could be written.
 */
#include "platform/core/Profile.h"

#include "platform/core/System.h"

#include <QSettings>

namespace platform {

Profile::Profile(const QString &program)
    : m_settings(new QSettings(configFolder() + "/Velto Lirna/" + program + ".ini",
                               QSettings::IniFormat))
{
}

Profile::~Profile()
{
    m_settings->sync();
    delete m_settings;
}

QString Profile::fileName() const
{
    return m_settings->fileName();
}

int Profile::GetProfileInt(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key and text that is no integer both leave ok false and give the default; a stored
    // 0 converts properly and is returned as 0.
    bool ok = false;
    const int v = m_settings->value(section + '/' + key).toInt(&ok);
    return ok ? v : defaultValue;
}

bool Profile::WriteProfileInt(const QString &section, const QString &key, int value)
{
    m_settings->setValue(section + '/' + key, value);
    // setValue() changes only memory, so without this sync status() could not yet show a failed
    // write.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString Profile::GetProfileString(const QString &section, const QString &key,
                                  const QString &defaultValue) const
{
    return m_settings->value(section + '/' + key, defaultValue).toString();
}

bool Profile::WriteProfileString(const QString &section, const QString &key, const QString &value)
{
    m_settings->setValue(section + '/' + key, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QByteArray Profile::GetProfileBinary(const QString &section, const QString &key) const
{
    return m_settings->value(section + '/' + key).toByteArray();
}

bool Profile::WriteProfileBinary(const QString &section, const QString &key, const QByteArray &value)
{
    m_settings->setValue(section + '/' + key, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace platform
