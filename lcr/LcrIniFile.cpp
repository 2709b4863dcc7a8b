#include "lcr/LcrIniFile.h"

#include "platform/core/ProcessWide.h"
#include "settings/CfgIniFile.h"
#include "settings/IniFile.h"
#include "platform/core/Codec.h"

namespace {
IniFile::Header header()
{
    IniFile::Header h;
    h.title = QString::fromLatin1(CLcrIniFile::kTitle);
    h.hasVersion = false;
    h.titleSize = CLcrIniFile::kTitleSize;
    return h;
}
} // namespace

CLcrIniFile::CLcrIniFile()
    : path(CCfgIniFile::GetConfigFolder() + QString::fromLatin1(kFileName))
{
}

int CLcrIniFile::Read()
{
    QList<IniFile::Record> records;
    if (IniFile::read(path, header(), &records) != IniFile::LoadStatus::Ok)
        return 0;
    for (const IniFile::Record &r : records) {
        if (r.tag != kTagLanguage && r.tag != kTagLanguageCopy && r.tag != kTagLastFolder)
            continue;
        bool ok = false;
        const QString text = IniFile::toText(r, &ok);
        if (!ok || r.value.size() > kMaxValue)
            continue; // a text without its NUL or longer than the field is not taken
        if (r.tag == kTagLastFolder) {
            if (text.indexOf(u'=') > 0)
                lastFolders.insert(text.left(text.indexOf(u'=')), text.mid(text.indexOf(u'=') + 1));
            continue;
        }
        (r.tag == kTagLanguage ? language : languageCopy) = text;
    }
    return 1;
}

int CLcrIniFile::Write()
{
    QList<IniFile::Record> records = {IniFile::textRecord(kTagLanguage, language),
                                      IniFile::textRecord(kTagLanguageCopy, languageCopy)};
    for (auto f = lastFolders.cbegin(); f != lastFolders.cend(); ++f) {
        // A folder the record cannot carry whole is not kept.
        const QString text = f.key() + u'=' + f.value();
        if (IniFile::fitsText(text, kMaxValue - 1) && platform::fromCp1252(platform::toCp1252(text)) == text)
            records.append(IniFile::textRecord(kTagLastFolder, text));
    }
    return IniFile::write(path, header(), records) ? 1 : 0;
}

CLcrIniFile &LcrIniFile()
{
    static CLcrIniFile settings;
    [[maybe_unused]] static const bool reset = platform::RegisterReset("LcrIniFile", [] { settings = CLcrIniFile(); });
    return settings;
}
