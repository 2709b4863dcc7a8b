#pragma once
// Data-image files (*.kpx): the seven PABX blocks of the image, 2,522 bytes, no
// header, in the order E, D, C, G, F, B, I. Every operation works inside one folder.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace img {

constexpr int kImageFileSize = 2522;

// File offsets of the blocks.
constexpr int kFileDoor = 0;
constexpr int kFileExtensions = 22;
constexpr int kFileLines = 622;
constexpr int kFileLists = 652;
constexpr int kFileClasses = 2380;
constexpr int kFileSystem = 2434;
constexpr int kFileDate = 2514;

QByteArray ImageToFileBytes(const uint8_t *image);
// Copies a whole file into the image; false, image untouched, unless the size,
// every block's letter and record number and every value (ValuesInRange) are right.
bool FileBytesToImage(const QByteArray &bytes, uint8_t *image);

// "*.kpx" file names (no folder) in the folder, sorted.
QStringList ListImageFiles(const QString &folder);
// The name as it will be used ("test" -> "test.kpx"), or empty when the name would
// leave the folder or make a hidden file (a leading '.').
QString ImageFileName(const QString &typed);
// Each shows its message (caption AppTitle(), exclamation icon) and returns false on
// failure. Each takes the name as typed and works on ImageFileName(typedName), so
// what Save wrote Open and Delete find by the same name. A link in the folder is
// written or read through only when it leads to a file of the folder.
bool SaveImageFile(const QString &folder, const QString &typedName, const uint8_t *image);
bool OpenImageFile(const QString &folder, const QString &typedName, uint8_t *image);
// Save asks before it replaces a file; false when the user keeps it.
// Delete asks "Delete ?" first (Enter answers Cancel); false when cancelled or not deleted.
bool DeleteImageFile(const QString &folder, const QString &typedName);
// Reset: asks "Delete All Files!" with how many images there are and the first few
// names (Enter answers Cancel), then deletes the images it named. False when there
// was none, the user cancelled, or one could not be deleted (each said).
bool DeleteAllImageFiles(const QString &folder);

} // namespace img
