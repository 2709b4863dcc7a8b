#include "handheld/ImageFiles.h"

#include "platform/core/DurableFile.h"
#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace img {
namespace {

struct FileBlock {
    int fileOffset;
    int imageOffset;
    int size;
};
constexpr FileBlock kBlocks[] = {
    {kFileDoor, kDoorBlock, kDoorSize},
    {kFileExtensions, kExtensionBlock, kExtensionSize * kExtensionCount},
    {kFileLines, kLineBlock, kLineSize * kLineCount},
    {kFileLists, kListBlock, kListSize * kListCount},
    {kFileClasses, kClassBlock, kClassSize * kClassCount},
    {kFileSystem, kSystemBlock, kSystemSize},
    {kFileDate, kDateBlock, kDateSize},
};

void warn(const QString &text)
{
    platform::MessageBox(text, AppTitle(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// Each record starts with its letter and, where the block has several, its number.
bool recordsValid(const uint8_t *f)
{
    if (f[kFileDoor] != 'E' || f[kFileSystem] != 'B' || f[kFileDate] != 'I')
        return false;
    auto run = [f](int offset, int size, int count, char letter, int first) {
        for (int i = 0; i < count; ++i) {
            const uint8_t *r = f + offset + size * i;
            if (r[0] != uint8_t(letter) || r[1] != uint8_t(first + i))
                return false;
        }
        return true;
    };
    return run(kFileExtensions, kExtensionSize, kExtensionCount, 'D', 1)
        && run(kFileLines, kLineSize, kLineCount, 'C', 1)
        && run(kFileLists, kListSize, kListCount, 'G', 0)
        && run(kFileClasses, kClassSize, kClassCount, 'F', 0);
}

// A plain file name: no folder part, nothing that walks out of the folder, and no
// hidden file (the list never shows one, nor does "delete all" remove it).
bool safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    for (QChar c : name) {
        if (c == '/' || c == '\\' || c.unicode() == 0)
            return false;
    }
    return true;
}

QString inFolder(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

// The path of a file of the folder to read or write, or empty when the name is
// not a plain one or is a link that leads out of the folder or nowhere.
QString usablePath(const QString &folder, const QString &name)
{
    if (!safeName(name))
        return {};
    const QString path = inFolder(folder, name);
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + u'/'))
        return {};
    return path;
}

} // namespace

QByteArray ImageToFileBytes(const uint8_t *image)
{
    QByteArray out(kImageFileSize, '\0');
    for (const FileBlock &b : kBlocks)
        std::memcpy(out.data() + b.fileOffset, image + b.imageOffset, size_t(b.size));
    return out;
}

bool FileBytesToImage(const QByteArray &bytes, uint8_t *image)
{
    if (bytes.size() != kImageFileSize)
        return false;
    const auto *f = reinterpret_cast<const uint8_t *>(bytes.constData());
    if (!recordsValid(f))
        return false;
    // A value no page can show (a parking time of 65535, a password digit 0xA) is
    // as damaged as a wrong letter: the image changes only when every value fits.
    uint8_t loaded[kImageSize];
    std::memcpy(loaded, image, sizeof loaded);
    for (const FileBlock &b : kBlocks)
        std::memcpy(loaded + b.imageOffset, f + b.fileOffset, size_t(b.size));
    if (!ValuesInRange(loaded))
        return false;
    std::memcpy(image, loaded, sizeof loaded);
    return true;
}

QStringList ListImageFiles(const QString &folder)
{
    QDir dir(folder);
    return dir.entryList({QStringLiteral("*.kpx")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString ImageFileName(const QString &typed)
{
    QString name = typed;
    if (!name.endsWith(QLatin1String(".kpx"), Qt::CaseInsensitive))
        name += QLatin1String(".kpx");
    return safeName(name) ? name : QString();
}

bool SaveImageFile(const QString &folder, const QString &typedName, const uint8_t *image)
{
    if (typedName.isEmpty()) {
        warn(QStringLiteral("Please Enter a file name!"));
        return false;
    }
    const QString name = ImageFileName(typedName);
    if (name.isEmpty()) {
        warn(QStringLiteral("Illegal File Name!"));
        return false;
    }
    const QString path = usablePath(folder, name);
    if (path.isEmpty()) {
        warn(QStringLiteral("Illegal File Name!"));
        return false;
    }
    // Another image of that name (another exchange's, perhaps) goes only when the user says so.
    if (QFileInfo(path).exists()
        && platform::MessageBox(QStringLiteral("File %1 already exists. Replace it?").arg(name), AppTitle(),
                                platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2)
            != platform::IDYES)
        return false;
    // Written through a temporary file: a failed write keeps the former file whole.
    platform::SafeFile file(path);
    if (!file.Open()) {
        warn(QStringLiteral("Cannot create file %1! %2").arg(name, file.Reason()));
        return false;
    }
    file.Write(ImageToFileBytes(image));
    const platform::Saved saved = file.Commit();
    if (!saved)
        warn(QStringLiteral("Cannot write file %1! %2").arg(name, saved.Reason()));
    else if (saved.What() == platform::Saved::Kind::FolderNotSynced)
        warn(QStringLiteral("File %1 saved, but its folder could not be synced: %2").arg(name, saved.Reason()));
    return bool(saved);
}

bool OpenImageFile(const QString &folder, const QString &typedName, uint8_t *image)
{
    if (typedName.isEmpty()) {
        warn(QStringLiteral("Please Select a File First!"));
        return false;
    }
    // Found by the name it was saved under: "office" is office.kpx.
    const QString name = ImageFileName(typedName);
    const QString path = name.isEmpty() ? QString() : usablePath(folder, name);
    if (path.isEmpty()) {
        warn(QStringLiteral("Illegal File Name!"));
        return false;
    }
    // A FIFO or a device of that name is no data file, and is never opened.
    QByteArray bytes;
    platform::FileError error;
    const platform::FileRead read = platform::readRegularFile(path, kImageFileSize, bytes, &error);
    if (read == platform::FileRead::CannotOpen) {
        const QString text =
            error.reading ? QStringLiteral("Cannot read file %1: %2!") : QStringLiteral("Cannot open file %1: %2!");
        warn(text.arg(name, platform::SystemReason(error.code)));
        return false;
    }
    if (read != platform::FileRead::Ok || !FileBytesToImage(bytes, image)) {
        warn(QStringLiteral("Invalid Data File!"));
        return false;
    }
    return true;
}

bool DeleteImageFile(const QString &folder, const QString &typedName)
{
    if (typedName.isEmpty()) {
        warn(QStringLiteral("Please Select a File First!"));
        return false;
    }
    const QString name = ImageFileName(typedName);
    if (name.isEmpty()) {
        warn(QStringLiteral("Illegal File Name!"));
        return false;
    }
    // Enter answers Cancel: the file stays.
    if (platform::MessageBox(QStringLiteral("Delete ?"), AppTitle(),
                             platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2)
        != platform::IDOK)
        return false;
    if (platform::RemoveFile(inFolder(folder, name)) != 0) {
        warn(QStringLiteral("Cannot delete file %1!").arg(name));
        return false;
    }
    return true;
}

bool DeleteAllImageFiles(const QString &folder)
{
    const QStringList names = ListImageFiles(folder);
    if (names.isEmpty()) {
        warn(QStringLiteral("There are no data files to delete."));
        return false;
    }
    // The user sees what goes: how many, and the first few by name.
    constexpr int kNamed = 4;
    QString which = names.mid(0, kNamed).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        which += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    const QString count =
        names.size() == 1 ? QStringLiteral("1 data file") : QStringLiteral("%1 data files").arg(names.size());
    // Enter answers Cancel: every image stays.
    if (platform::MessageBox(QStringLiteral("Delete All Files!\n\n%1: %2").arg(count, which), AppTitle(),
                             platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2)
        != platform::IDOK)
        return false;
    // Only the images named: one saved meanwhile was not asked about.
    QStringList kept;
    for (const QString &name : names) {
        if (platform::RemoveFile(inFolder(folder, name)) != 0)
            kept << name;
    }
    if (!kept.isEmpty())
        warn(QStringLiteral("Cannot delete file %1!").arg(kept.join(QStringLiteral(", "))));
    return kept.isEmpty();
}

} // namespace img
