#pragma once

#include <QString>

namespace nivaro {

// One archived advertisement while it is held in memory: ten independent text
// fields, stored exactly as assigned.
class cObjav
{
public:
    QString Section() const { return m_section; }
    void setSection(const QString& value) { m_section = value; }
    QString Message() const { return m_message; }
    void setMessage(const QString& value) { m_message = value; }
    QString WWW() const { return m_www; }
    void setWWW(const QString& value) { m_www = value; }
    QString Fax() const { return m_fax; }
    void setFax(const QString& value) { m_fax = value; }
    QString EMail() const { return m_email; }
    void setEMail(const QString& value) { m_email = value; }
    QString Phone() const { return m_phone; }
    void setPhone(const QString& value) { m_phone = value; }
    QString City() const { return m_city; }
    void setCity(const QString& value) { m_city = value; }
    QString Address() const { return m_address; }
    void setAddress(const QString& value) { m_address = value; }
    QString SenderName() const { return m_senderName; }
    void setSenderName(const QString& value) { m_senderName = value; }
    // The ad's archive key: the date and time text of its first save.
    QString Data() const { return m_data; }
    void setData(const QString& value) { m_data = value; }

private:
    QString m_data;
    QString m_senderName;
    QString m_address;
    QString m_city;
    QString m_phone;
    QString m_email;
    QString m_fax;
    QString m_www;
    QString m_message;
    QString m_section;
};

} // namespace nivaro
