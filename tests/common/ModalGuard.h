#pragma once
// A modal window that a close did not end fails the case, and is closed, instead of
// leaving the case waiting for ever.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace testsupport {

class ModalGuard
{
public:
    explicit ModalGuard(int ms)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "still open: " << open->metaObject()->className();
                open->reject();
            }
        });
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

} // namespace testsupport
