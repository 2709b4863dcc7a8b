#pragma once
// A modeless box asking the user to wait: two bold titles and a message line.
// Callers pass texts they have translated already.
#include <QDialog>
#include <QFont>

class QLabel;

class CWaitDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 302, IDC_TITLE1 = 1519, IDC_TITLE2 = 1520, IDC_MESSAGE = 1521 };

    CWaitDlg();
    // Stored for the next creation of the window.
    void SetTitles(QString first, QString second);
    // Creates and shows the window (no parent); false when it exists already.
    bool Create(QWidget *parent = nullptr);
    void DestroyWindow();
    bool IsCreated() const { return m_created; }
    void SetMessage(const QString &text);

    QLabel *Control(int id) const;

protected:
    bool OnInitDialog();

private:
    void setFrameStyle();

private:
    QFont m_boldFont;
    QString m_firstTitle;
    QString m_secondTitle;
    QLabel *m_title1 = nullptr;
    QLabel *m_title2 = nullptr;
    QLabel *m_message = nullptr;
    bool m_created = false;
};
