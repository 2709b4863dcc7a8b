#pragma once
// The shared editors fixture, with what the main window sets up for the phone-book
// file and a helper that runs any dialog of the editors through the modal responder.
#include "client/shell/MainFrame.h"
#include "platform/ui/MDIFrame.h"
#include "tests/editors/EditorsFixture.h"

#include <QTemporaryDir>

class EditorsC : public Editors
{
protected:
    void SetUp() override
    {
        Editors::SetUp();
        // As the main window does when it is created.
        g_fileFormatVersion = 1;
        g_phoneBookFileHeader = QStringLiteral("Velto lirna 358 Rubrica di sistema");
        ASSERT_TRUE(dir.isValid());
    }

    // Runs launch() with fn working on the dialog of class D while it is open.
    template <class D>
    static int run(const std::function<int()> &launch, const std::function<void(D &)> &fn)
    {
        platform::Dialog::SetModalResponder([fn](platform::Dialog &d) {
            if (auto *dlg = dynamic_cast<D *>(&d))
                fn(*dlg);
        });
        const int result = launch();
        platform::Dialog::SetModalResponder({});
        return result;
    }

    // A drop-down list's items.
    static QStringList items(QWidget *list)
    {
        QStringList out;
        auto *c = qobject_cast<QComboBox *>(list);
        for (int i = 0; c && i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    QTemporaryDir dir;
};
