#pragma once
// The navigator's folders are filled by the configuration editors, which sit above
// this library: they register a factory before the main window is created, and
// the window builds their part (a child object of the window) when it builds its
// navigator. Without a registered factory the folders stay empty.
#include <QObject>
#include <functional>

class QWidget;

namespace net {

class CMainFrame;

class CNavigatorParts : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The picture of folder f (0 to 6, in the navigator's order); 0 for none.
    virtual int FolderIcon(int folder) const = 0;
    // Empties folder f and adds its items again; false when the part does not fill it.
    virtual bool FillFolder(int folder) = 0;
    // Writes the model's phone book (which travels in files of its own) to a file the
    // user picks; false when cancelled or not written.
    virtual bool SavePhoneBook(QWidget *parent)
    {
        Q_UNUSED(parent);
        return false;
    }
};

// Makes the part for a main window, as a child of it.
using NavigatorPartsFactory = std::function<CNavigatorParts *(CMainFrame &frame)>;
// Returns the former factory.
NavigatorPartsFactory SetNavigatorPartsFactory(NavigatorPartsFactory factory);
// The window's part, made by the factory the first time; null without a factory.
CNavigatorParts *NavigatorPartsOf(CMainFrame &frame);

} // namespace net
