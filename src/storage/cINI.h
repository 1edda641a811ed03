#pragma once

#include "platform/PrivateProfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nivaro {

// The accessor of one INI file, the ad archive: reads a value or a whole
// section, writes a value, deletes a section, a key or a value. It keeps
// nothing of the file: every operation is one call of the private-profile
// functions, so a write is in the file when it returns and every later read,
// through this accessor or another one, sees it.
//
// FilePath is empty at first; with an empty path every read gives the empty
// text and every write fails. A relative path names a file in the current
// folder.
class cINI
{
public:
    QString FilePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }

    // The whole value of the key in the section; the empty text for a missing
    // file, section or key, for an empty value and for a file that cannot be
    // read, which the caller cannot tell apart.
    QString GetVal(const QString& section, const QString& key) const;

    // The section's lines, each followed by a NUL, or the empty text for a
    // missing or empty section. Read into a 2048-character buffer: a longer
    // section comes back cut short, but not empty.
    QString GetSection(const QString& section) const;

    // GetVal of several keys in one call: the values in the order asked for,
    // all read from the same contents of the file.
    [[nodiscard]] QStringList GetVals(const QList<PrivateProfile::StringRead>& keys) const;

    // Whether the file holds the section, an empty one included.
    [[nodiscard]] bool HasSection(const QString& section) const;

    // Whether the file is there but cannot be read (see
    // PrivateProfile::isUnreadable): it reads empty and is never written.
    [[nodiscard]] bool IsUnreadable() const;

    // The values of the keys "1", "2", "3" ... of the section, up to the first
    // missing one or one with nothing after its "=": a numbered list, read
    // whole in one call (a value that reads empty but holds something, a NUL
    // first, comes back empty and does not end it). It sees every write made
    // to the file before the call, by any program.
    [[nodiscard]] QStringList GetNumberedVals(const QString& section) const;

    // Stores the value under the key in the section, creating the file, the
    // section and the key as needed and replacing an existing value. Despite
    // its name it writes one key. False when nothing was written: the file or
    // its folder cannot be written, or the value holds a character the file's
    // code page lacks, a line break or a NUL (see PrivateProfile::isStorable).
    [[nodiscard]] bool CreateSection(const QString& section, const QString& key, const QString& value);

    // Stores several values at once, each as CreateSection would, in one
    // replacement of the file: the file ends as that many CreateSection calls
    // in that order would leave it, or, when one value cannot be stored or
    // the file cannot be written, as it was. With FileLayout::Own the rest of
    // the file is brought to the program's own layout in the same replacement
    // (see PrivateProfile::FileLayout). False when nothing was written.
    [[nodiscard]] bool CreateKeys(const QList<PrivateProfile::StringWrite>& values,
        PrivateProfile::FileLayout layout = PrivateProfile::FileLayout::AsItIs);

    // The first character of the file that the program's own layout cannot
    // keep, so that a caller about to write in that layout can say which.
    [[nodiscard]] std::optional<PrivateProfile::UnkeptCharacter> FindUnkeptCharacter() const;

    // Removes the section with all of its lines. True when the file no longer
    // holds it.
    [[nodiscard]] bool DeleteSection(const QString& section);
    // Removes the key's whole line. True when the file no longer holds it.
    [[nodiscard]] bool DeleteKey(const QString& section, const QString& key);
    // Keeps the key and empties its value: the line becomes the key and "=".
    [[nodiscard]] bool DeleteValue(const QString& section, const QString& key);

private:
    QString m_filePath;
};

} // namespace nivaro
