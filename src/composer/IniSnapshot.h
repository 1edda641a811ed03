#pragma once

#include <QHash>
#include <QString>

namespace nivaro {

// A read-only picture of a whole INI file, taken in one read: every section
// with its keys, names compared without regard to letter case, the text
// decoded from Windows-1251. The archive reads its file through this when
// it needs many values at once (the whole archive at start, the list of
// numbers at a save) instead of reading the file once per value; it follows
// the same rules as the INI accessor: names and values trimmed of blanks,
// a value in matching quotes without them, comment lines (";") skipped, the
// first of two sections or keys of one name counts.
class IniSnapshot {
public:
    // An empty snapshot when the file is missing or cannot be read.
    static IniSnapshot read(const QString& filePath);
    static IniSnapshot parse(const QByteArray& bytes);

    bool hasSection(const QString& section) const;
    // The value, or the empty text for a missing section or key.
    QString value(const QString& section, const QString& key) const;
    // True when the section exists and holds at least one line.
    bool sectionHasEntries(const QString& section) const;

private:
    struct Section {
        QHash<QString, QString> values; // by case-folded key
        int lines = 0;
    };
    QHash<QString, Section> m_sections; // by case-folded name
};

} // namespace nivaro
