#include "storage/cINI.h"

#include "platform/PrivateProfile.h"

namespace nivaro {

namespace {
// The buffer the section is read into: a section longer than this comes back
// cut, which is enough to tell a filled section from an empty one.
constexpr qsizetype SectionBufferSize = 2048;
} // namespace

QString cINI::GetVal(const QString& section, const QString& key) const
{
    // 1. Read the value of the key in the section, with the empty text as the
    //    default. The value comes back whole: a long ad text read here and
    //    saved again must not lose its end.
    // 2. Nothing found (or an empty value): the result is the empty text;
    //    otherwise it is the value.
    return PrivateProfile::readString(section, key, QString(), m_filePath);
}

QString cINI::GetSection(const QString& section) const
{
    // 1. Read the section into a buffer of 2048 characters.
    const PrivateProfile::SectionBuffer read = PrivateProfile::readSection(section, SectionBufferSize, m_filePath);
    // 2. Nothing copied: the result is the empty text.
    if (read.copied == 0)
        return QString();
    // 3. Otherwise the buffer's text up to and including the first NUL of its
    //    first pair of NULs: every line with its NUL, the closing NUL left off.
    const qsizetype pair = read.buffer.indexOf(QString(2, QChar(0)));
    return read.buffer.first(pair + 1);
}

QStringList cINI::GetVals(const QList<PrivateProfile::StringRead>& keys) const
{
    return PrivateProfile::readStrings(keys, m_filePath);
}

bool cINI::HasSection(const QString& section) const
{
    return PrivateProfile::hasSection(section, m_filePath);
}

bool cINI::IsUnreadable() const
{
    return PrivateProfile::isUnreadable(m_filePath);
}

QStringList cINI::GetNumberedVals(const QString& section) const
{
    return PrivateProfile::readNumberedStrings(section, m_filePath);
}

bool cINI::CreateSection(const QString& section, const QString& key, const QString& value)
{
    // 1. One write of the value under the key in the section.
    return PrivateProfile::writeString(section, key, value, m_filePath) == PrivateProfile::WriteResult::Written;
}

bool cINI::CreateKeys(const QList<PrivateProfile::StringWrite>& values, PrivateProfile::FileLayout layout)
{
    // 1. One write of all the values.
    return PrivateProfile::writeStrings(values, m_filePath, layout) == PrivateProfile::WriteResult::Written;
}

std::optional<PrivateProfile::UnkeptCharacter> cINI::FindUnkeptCharacter() const
{
    return PrivateProfile::findUnkeptCharacter(m_filePath);
}

bool cINI::DeleteSection(const QString& section)
{
    // 1. One write with no key and no value: the section goes.
    return PrivateProfile::deleteSection(section, m_filePath) == PrivateProfile::WriteResult::Written;
}

bool cINI::DeleteKey(const QString& section, const QString& key)
{
    // 1. One write of the key with no value: the key's line goes.
    return PrivateProfile::deleteKey(section, key, m_filePath) == PrivateProfile::WriteResult::Written;
}

bool cINI::DeleteValue(const QString& section, const QString& key)
{
    // 1. One write of the key with the empty value (not no value): the key
    //    stays, its value is emptied.
    return PrivateProfile::writeString(section, key, QString(), m_filePath) == PrivateProfile::WriteResult::Written;
}

} // namespace nivaro
