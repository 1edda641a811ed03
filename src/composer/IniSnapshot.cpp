#include "composer/IniSnapshot.h"

#include <QFile>
#include <QStringDecoder>

namespace nivaro {

IniSnapshot IniSnapshot::read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

IniSnapshot IniSnapshot::parse(const QByteArray& bytes)
{
    IniSnapshot snapshot;
    QStringDecoder decoder("windows-1251");
    const QString text = decoder.decode(bytes);

    Section* current = nullptr;
    bool skipping = false; // inside a repeated section: the first one wins
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString().toLower();
            skipping = snapshot.m_sections.contains(name);
            current = skipping ? nullptr : &snapshot.m_sections[name];
            continue;
        }
        if (!current)
            continue;
        ++current->lines;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        if (!current->values.contains(key))
            current->values.insert(key, line.mid(eq + 1).trimmed().toString());
    }
    return snapshot;
}

bool IniSnapshot::hasSection(const QString& section) const
{
    return m_sections.contains(section.toLower());
}

QString IniSnapshot::value(const QString& section, const QString& key) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return {};
    return s->values.value(key.toLower());
}

bool IniSnapshot::sectionHasEntries(const QString& section) const
{
    const auto s = m_sections.constFind(section.toLower());
    return s != m_sections.constEnd() && s->lines > 0;
}

} // namespace nivaro
