#pragma once
// One programmable PABX setting: code, index, value, factory copy, description,
// section mask, message type and password level. Each kind builds its own read
// and write commands and takes the PABX's reply into its value.
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Set to 1 whenever an item is marked modified; the shell clears it.
extern int g_configModified;

class CProgParam
{
public:
    enum ValueKind { KindString = 1, KindInt = 2, KindByte = 3, KindBool = 4 };

    CProgParam();
    CProgParam(const CProgParam &other);
    CProgParam &operator=(const CProgParam &other) { return Assign(other); }
    virtual ~CProgParam();

    // Copies every field but the auxiliary value.
    CProgParam &Assign(const CProgParam &other);

    virtual int GetAux() const { return m_aux; }
    virtual void SetAux(int value) { m_aux = value; }
    virtual void CopyDescription(QString &out) const { out = GetDescription(); }
    virtual QString GetDescription() const;
    virtual void CopyCode(QString &out) const { out = m_code; }
    virtual QString GetCode() const { return m_code; }
    virtual void RestoreSavedValue();
    virtual void SetSendOnce(int) {}
    virtual void SetMessageType(int type) { m_messageType = type; }
    virtual int GetMessageType() const { return m_messageType; }
    virtual int GetPasswordLevel() const { return m_passwordLevel; }
    virtual void CopyIndex(QString &out) const { out = m_index; }
    virtual void SetDescription(const QString &text) { m_description = text; }
    virtual void CopyDefaultIndex(QString &out) const { out = m_defaultIndex; }
    virtual void SetDefaultIndex(const QString &text) { m_defaultIndex = text; }
    // out is emptied first; an empty result means there is nothing to send.
    virtual void BuildWriteCommand(QString &out);
    virtual quint32 GetSectionMask() const { return m_sectionMask; }
    virtual void SetSectionMask(quint32 mask) { m_sectionMask = mask; }
    virtual void SetPasswordLevel(int level) { m_passwordLevel = level; }
    virtual void SetIndex(const QString &index) { m_index = index; }
    virtual bool ParseReply(const QString &reply);
    virtual void BuildReadCommand(QString &out) const;
    virtual bool IsModified() const { return m_modified; }
    virtual void SetModified(bool modified);
    virtual void SetCode(const QString &code) { m_code = code; }

    // Fast read access for the model's reply dispatch.
    const QString &Code() const { return m_code; }
    const QString &Index() const { return m_index; }
    QString GetIndex() const { return m_index; }
    QString GetDefaultIndex() const { return m_defaultIndex; }
    // The index, or the default index when the index is empty.
    QString CommandIndex() const { return m_index.isEmpty() ? m_defaultIndex : m_index; }
    // The stored Italian description, untranslated.
    QString GetDescriptionKey() const { return m_description; }

    void SetFactoryString(const QString &value);
    void SetFactoryBool(bool value);
    void SetFactoryByte(quint8 value);
    void SetFactoryInt(int value);
    CProgParam &SetString(const QString &value);
    CProgParam &SetByte(quint8 value);
    CProgParam &SetBool(bool value);
    CProgParam &SetInt(int value);
    bool StringDiffers(const QString &value) const { return m_stringValue != value; }
    bool ByteDiffers(quint8 value) const { return m_byteValue != value; }
    bool BoolDiffers(bool value) const { return m_boolValue != value; }
    int UpdateString(const QString &value);
    int UpdateBool(bool value);
    QString GetValueText();
    QString GetStringValue() const { return m_stringValue; }
    quint8 GetByteValue() const { return m_byteValue; }
    bool GetBoolValue() const { return m_boolValue; }
    int GetIntValue() const { return m_intValue; }
    int GetValueKind() const { return m_valueKind; }
    QString GetFactoryString() const { return m_factoryString; }

    void SetPendingSend(int flag) { m_pendingSend = flag; }
    int GetPendingSend() const { return m_pendingSend; }

    // Leading decimal integer as the C library's atoi reads it, clamped to int.
    static int LeadingInt(QStringView text);

    // Written by the model's night-service command, read by the send transfer.
    int sendState = 0;
    // 1 when the item is written only under the day/night rule of the send transfer.
    int tiedToMode = 0;

protected:
    // Stores a parsed value by the current kind; false for a bool other than "1"/"0".
    bool StoreByKind(const QString &value);

    quint32 m_sectionMask = 0;
    quint8 m_byteValue = 0;
    bool m_boolValue = false;
    int m_intValue = -1;
    QString m_stringValue;
    int m_pendingSend = 0;
    int m_aux = 0;
    int m_messageType = 1;
    QString m_description;
    QString m_defaultIndex;
    bool m_modified = false;
    QString m_index;
    int m_passwordLevel = 0;
    int m_valueKind = KindByte;
    QString m_code;
    QString m_factoryString;
    bool m_factoryBool = false;
    quint8 m_factoryByte = 0;
    int m_factoryInt = -1;
};

// A single setting: "*code#" to read, "*code*value#" to write.
class CProgParamValue : public CProgParam
{
public:
    CProgParamValue() = default;
    CProgParamValue(const CProgParamValue &other) : CProgParam() { Assign(other); }
    CProgParamValue &operator=(const CProgParamValue &other) { Assign(other); return *this; }
    void BuildWriteCommand(QString &out) override;
    bool ParseReply(const QString &reply) override;

protected:
    // The single-value parse; optional turns "99999999" into an empty value.
    bool ParseSingle(const QString &reply, bool optional);
    int m_parserState = 1;
};

// A single setting for which the reply value "99999999" means nothing is set.
class CProgParamOptional : public CProgParamValue
{
public:
    CProgParamOptional() = default;
    CProgParamOptional(const CProgParamOptional &other) : CProgParamValue(other) {}
    CProgParamOptional &operator=(const CProgParamOptional &other) { Assign(other); return *this; }
    bool ParseReply(const QString &reply) override;
};

// A per-extension setting: "*code*index#" to read, "*code*index*value#" to write.
class CProgParamIndexed : public CProgParam
{
public:
    CProgParamIndexed() = default;
    CProgParamIndexed(const CProgParamIndexed &other) : CProgParam() { Assign(other); }
    CProgParamIndexed &operator=(const CProgParamIndexed &other) { Assign(other); return *this; }
    void BuildWriteCommand(QString &out) override;
    bool ParseReply(const QString &reply) override;
    void BuildReadCommand(QString &out) const override;

protected:
    int m_parserState = 1;
};

// A diversion target: index and value may name a party by number or by its
// numbering-plan entry ("0" and the entry's position).
class CProgParamPncIndexed : public CProgParamIndexed
{
public:
    CProgParamPncIndexed() = default;
    CProgParamPncIndexed(const CProgParamPncIndexed &other) : CProgParamIndexed() { Assign(other); }
    CProgParamPncIndexed &operator=(const CProgParamPncIndexed &other) { Assign(other); return *this; }
    void BuildWriteCommand(QString &out) override;
    bool ParseReply(const QString &reply) override;
};

// A general parameter: value always text, command forms chosen by its subtype.
class CGeneralParam : public CProgParam
{
public:
    CGeneralParam() = default;
    CGeneralParam(const CGeneralParam &other);
    CGeneralParam &operator=(const CGeneralParam &other);

    bool Init(const QString &code, const QString &index, const QString &value, quint32 sectionMask,
              int passwordLevel, int messageType);
    bool SetSubtype(quint8 subtype);
    quint8 GetSubtype() const { return m_subtype; }
    QString GetValue() const { return m_stringValue; }
    void SetValue(const QString &value) { m_stringValue = value; }
    bool ValueDiffers(const QString &value) const { return m_stringValue != value; }
    int GetSendOnce() const { return m_sendOnce; }

    QString GetDescription() const override;
    void RestoreSavedValue() override;
    void SetSendOnce(int flag) override { m_sendOnce = flag; }
    void BuildWriteCommand(QString &out) override;
    bool ParseReply(const QString &reply) override;
    void BuildReadCommand(QString &out) const override;

private:
    int m_sendOnce = 0;
    quint8 m_subtype = 1;
};
