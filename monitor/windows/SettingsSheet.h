#pragma once
// The settings sheet "Impostazioni" of the monitor: "Visualizzazione" (tile size,
// small view, on top, panels shown, language), "Dispositivi" (the legend of the
// device pictures) and "Informazioni" (product, version and links).
#include "platform/ui/PropertySheet.h"

#include <QFrame>
#include <memory>

namespace Ui {
class CPageDimIcon;
class CIonDescriptor;
class CDialInfo;
}
class CLinkLabel;

namespace monitor {

// The sheet whose buttons read "Conferma" and "Annulla"; Enter does not close it.
class CCustomPropertysheet : public platform::PropertySheet
{
public:
    using PropertySheet::PropertySheet;
    bool OnInitDialog() override;
    bool PreTranslateMessage(QKeyEvent *event) override;
};

// One party of a call tile at the size a tile would give it.
class CPreviewStatic : public QFrame
{
    Q_OBJECT
public:
    explicit CPreviewStatic(QWidget *parent = nullptr);
    void SetSize(int width, int height);
    QSize PreviewSize() const { return {m_width, m_height}; }
    // What is drawn: bitmap 185 at a third of the preview's width and height.
    QRect PictureRect() const { return QRect(0, 0, m_width / 3, m_height / 3); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width = 100;
    int m_height = 100;
};

class CPageDimIcon : public platform::PropertyPage
{
public:
    enum : int {
        IDD = 148, IDC_TILE_SIZE = 1014, IDC_PREVIEW = 1017, IDC_SMALL_VIEW = 1031, IDC_ON_TOP = 1032,
        IDC_CALLS_PANEL = 1035, IDC_CALLS_LABEL = 1036, IDC_LAMP_PANEL = 1037, IDC_LANGUAGE = 1040,
    };
    static constexpr int kMinTile = 50;
    static constexpr int kMaxTile = 200;

    explicit CPageDimIcon(QWidget *parent = nullptr);
    ~CPageDimIcon() override;

    void SetTileWidth(int w) { m_tileWidth = w; }
    void SetTileHeight(int h) { m_tileHeight = h; }
    int GetTileWidth() const { return m_tileWidth; }
    int GetTileHeight() const { return m_tileHeight; }
    // Given before the sheet runs and read after OK.
    QString m_language;
    int m_smallView = 0;
    int m_alwaysOnTop = 0;
    int m_lampPanel = 0;
    int m_callsPanel = 0;
    // The calls-panel mode; 0 disables the calls-panel check box.
    int m_callsPanelMode = 0;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;
    void OnHelp() override;

private:
    std::unique_ptr<Ui::CPageDimIcon> m_ui;
    int m_tileWidth = 100;
    int m_tileHeight = 100;
};

class CIonDescriptor : public platform::PropertyPage
{
public:
    enum : int { IDD = 175 };
    explicit CIonDescriptor(QWidget *parent = nullptr);
    ~CIonDescriptor() override;
    bool OnInitDialog() override;
    void OnHelp() override;

private:
    std::unique_ptr<Ui::CIonDescriptor> m_ui;
};

class CDialInfo : public platform::PropertyPage
{
public:
    enum : int { IDD = 238, IDC_VERSION = 1042, IDC_PRODUCT_LINK = 1045, IDC_DEVELOPER_LINK = 1046 };
    explicit CDialInfo(QWidget *parent = nullptr);
    ~CDialInfo() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnHelp() override;

    CLinkLabel *m_productLink = nullptr;
    CLinkLabel *m_developerLink = nullptr;

private:
    std::unique_ptr<Ui::CDialInfo> m_ui;
};

} // namespace monitor
