#pragma once
// The exchange parameters the monitor reads after connecting (extension names,
// telephone kinds, ring and do-not-disturb settings, hardware, lines and the
// caller-display item of the server), each a command that builds its request and
// applies its reply to the device table or the settings.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class CClampIniFile;
class CDeviceTable;
class CLampDevice;

// What the commands change.
struct ParamTargets {
    CDeviceTable *table = nullptr;
    CClampIniFile *settings = nullptr;
    // Gets monitor::WM_CALLER_DISPLAY when the caller-display item arrives.
    QPointer<QObject> mainWindow;
};

class CParamCommand
{
public:
    explicit CParamCommand(ParamTargets *targets) : m_targets(targets) {}
    virtual ~CParamCommand() = default;

    // Applies a reply to this command's key; always 1.
    virtual int ParseReply(const QString &text) = 0;
    // "*" key "#".
    virtual QString BuildRequest() const;

    QString GetKey() const { return m_key; }
    void SetKey(const QString &key) { m_key = key; }
    // The description in the current language (kept in Italian).
    QString GetDescription() const;
    QString GetItalianDescription() const { return m_description; }
    void SetDescription(const QString &italian) { m_description = italian; }
    int GetMessageType() const { return m_messageType; }
    void SetMessageType(int type) { m_messageType = type; }
    QString GetValue() const { return m_value; }

    // The value of "*key*value#" (plain) or "*key*index*value#" (indexed): what
    // follows the last separator the shape has, without the final character.
    static QString PlainValue(const QString &text);
    static QString IndexedValue(const QString &text, QString *index);

protected:
    // The extension whose port index the reply's index names (11 to 22), or null.
    CLampDevice *ExtensionOf(const QString &index) const;

    ParamTargets *m_targets;
    QString m_value;

private:
    int m_messageType = 1;
    QString m_description;
    QString m_key;
};

class CParamName : public CParamCommand
{
public:
    using CParamCommand::CParamCommand;
    int ParseReply(const QString &text) override;
};

class CParamExtOptions : public CParamCommand
{
public:
    using CParamCommand::CParamCommand;
    int ParseReply(const QString &text) override;
};

class CParamDndActive : public CParamCommand
{
public:
    using CParamCommand::CParamCommand;
    int ParseReply(const QString &text) override;
};

class CParamDndSources : public CParamCommand
{
public:
    using CParamCommand::CParamCommand;
    int ParseReply(const QString &text) override;
};

// Fax, answering machine and operator position: which extension has that role.
class CParamRoleExt : public CParamCommand
{
public:
    CParamRoleExt(ParamTargets *targets, unsigned char kind) : CParamCommand(targets), m_kind(kind) {}
    int ParseReply(const QString &text) override;

private:
    unsigned char m_kind;
};

class CParamFaxExt : public CParamRoleExt
{
public:
    explicit CParamFaxExt(ParamTargets *targets);
};

class CParamAnsweringExt : public CParamRoleExt
{
public:
    explicit CParamAnsweringExt(ParamTargets *targets);
};

class CParamOperatorExt : public CParamRoleExt
{
public:
    explicit CParamOperatorExt(ParamTargets *targets);
};

class CParamHardware : public CParamCommand
{
public:
    explicit CParamHardware(ParamTargets *targets);
    int ParseReply(const QString &text) override;
};

class CParamLine : public CParamCommand
{
public:
    using CParamCommand::CParamCommand;
    int ParseReply(const QString &text) override;
};

class CParamCallerDisplay : public CParamCommand
{
public:
    explicit CParamCallerDisplay(ParamTargets *targets);
    int ParseReply(const QString &text) override;
};

class CParamStore
{
public:
    static constexpr int kCommands = 56;

    CParamStore(CDeviceTable &table, CClampIniFile &settings);
    ~CParamStore();
    CParamStore(const CParamStore &) = delete;
    CParamStore &operator=(const CParamStore &) = delete;

    // The registered commands in request order.
    const QList<CParamCommand *> &GetCommands() const { return m_commands; }
    // The first command with the key, or null.
    CParamCommand *Find(const QString &key) const;
    void SetMainWindow(QObject *window) { m_targets.mainWindow = window; }

    // A framed text ("*...#") goes to the command with its key: 1; anything else 0.
    int Parse(const QString &text);
    // The key a text is routed by ("NAME*011", "HW", ...); empty for an unframed text.
    static QString KeyOf(const QString &text);

private:
    template <class T, class... Args>
    T *add(const QString &key, int type, const char *description, Args &&...args);

    ParamTargets m_targets;
    std::vector<std::unique_ptr<CParamCommand>> m_owned;
    QList<CParamCommand *> m_commands;
};
