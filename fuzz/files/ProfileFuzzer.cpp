// Reads the input as a private-profile file (the archive's format, from any
// editor): parses it, reads its sections and values, and writes a value into
// it; then checks that the parse knows its own bytes again and that the
// written file reads back the value in the same encoding.

#include "platform/ProfileText.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace nivaro::PrivateProfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Profile profile = parse(bytes);
    // A file the program reads is known again by its bytes: the kept parse
    // is reused only so.
    if (profile.isUnderstood() && !profile.isParseOf(bytes))
        std::abort();
    if (!profile.isUnderstood())
        return 0;
    TextDecoder decoder;
    for (const Section& section : profile.sections) {
        const QString name = profile.lines[section.header].name;
        (void)sectionList(profile, name, decoder);
        (void)numberedValues(profile, name, decoder);
        for (auto key = section.keys.cbegin(); key != section.keys.cend(); ++key)
            (void)valueOf(profile, name, key.key(), decoder);
    }
    (void)inOwnLayout(profile, nullptr);

    // A write, and the file it makes read back.
    const QString section = QStringLiteral("Fuzz");
    const QString key = QStringLiteral("k");
    const QString value = QStringLiteral("Ёлка 1");
    const std::optional<QByteArray> text = edited(profile, { { section, key, value } });
    if (!text)
        return 0;
    const Profile written = parse(profile.fileBytes(*text));
    if (written.encoding != profile.encoding)
        std::abort();
    TextDecoder again;
    if (valueOf(written, section, key, again) != value)
        std::abort();
    return 0;
}
