/*
 * Keeps the monitor's settings as tagged records: one table ties each integer tag to its member,
 * and both loading and saving walk it, while the two language texts are handled on their own.
 * Loading fills a copy that replaces the object only after every record has passed. The outcome is
 * kept in m_damaged, which saving consults before it writes.
 */
#include "monitor/ClampIniFile.h"

#include <array>

namespace {
struct IntField {
    quint16 tag;
    int CClampIniFile::*field;
};

// An integer setting needs a row here to be stored; tileWidth and tileHeight have none, so they
// never reach the file.
const std::array<IntField, 10> &intFields()
{
    static const std::array<IntField, 10> fields{{
        {CClampIniFile::TagHorizontal, &CClampIniFile::horizontal},
        {CClampIniFile::TagSmallView, &CClampIniFile::smallView},
        {CClampIniFile::TagSmallViewApplied, &CClampIniFile::smallViewApplied},
        {CClampIniFile::TagAlwaysOnTop, &CClampIniFile::alwaysOnTop},
        {CClampIniFile::TagCallerDisplayDetail, &CClampIniFile::callerDisplayDetail},
        {CClampIniFile::TagCallsBarShown, &CClampIniFile::callsBarShown},
        {CClampIniFile::TagLampBarShown, &CClampIniFile::lampBarShown},
        {CClampIniFile::TagSmallWidth, &CClampIniFile::smallWidth},
        {CClampIniFile::TagSmallHeight, &CClampIniFile::smallHeight},
        {CClampIniFile::TagCallsPanelMode, &CClampIniFile::callsPanelMode},
    }};
    return fields;
}
} // namespace

// The base is built first, so m_language can be copied here; a later Load leaves m_workingLanguage
// as it is.
CClampIniFile::CClampIniFile() : CProgramIniFile(kFileName), m_workingLanguage(m_language) {}

bool CClampIniFile::SetPreviousLanguage(const QString &language)
{
    if (!FitsLanguage(language))
        return false;
    m_previousLanguage = language;
    return true;
}

int CClampIniFile::SyncRememberedLanguage()
{
    m_previousLanguage = m_language;
    return 1;
}

int CClampIniFile::Load()
{
    QList<IniFile::Record> records;
    const IniFile::LoadStatus status = IniFile::read(m_filePath, FileHeader(kTitle), &records);
    // Noted before the copy is taken, so assigning the copy back keeps this status.
    m_damaged.Loaded(status);
    if (status != IniFile::LoadStatus::Ok)
        return 0;
    // Everything is checked on a copy first: a damaged record changes nothing.
    CClampIniFile read = *this;
    // A tag absent from the file keeps its current value, an unknown tag matches nothing and is
    // skipped, and of a repeated tag the last record wins.
    for (const IniFile::Record &r : records) {
        bool ok = true;
        if (r.tag == TagLanguage || r.tag == TagPreviousLanguage) {
            const QString text = IniFile::toText(r, &ok);
            if (!ok || text.isEmpty()) {
                m_damaged.Loaded(IniFile::LoadStatus::Damaged);
                return 0;
            }
            (r.tag == TagLanguage ? read.m_language : read.m_previousLanguage) = text;
            continue;
        }
        for (const IntField &f : intFields()) {
            if (f.tag == r.tag) {
                read.*(f.field) = IniFile::toInt(r, &ok);
                if (!ok) {
                    m_damaged.Loaded(IniFile::LoadStatus::Damaged);
                    return 0;
                }
            }
        }
    }
    *this = read;
    return 1;
}

int CClampIniFile::Save(QString *error) const
{
    if (!m_damaged.MayWrite())
        return 0;
    QList<IniFile::Record> records{IniFile::textRecord(TagLanguage, m_language),
                                   IniFile::textRecord(TagPreviousLanguage, m_previousLanguage)};
    for (const IntField &f : intFields())
        records.append(IniFile::intRecord(f.tag, this->*(f.field)));
    return IniFile::write(m_filePath, FileHeader(kTitle), records, error) ? 1 : 0;
}
