#pragma once

// Replacing a file as a whole, so that a reader never meets half of it: the
// new bytes go to a temporary file beside it, which is renamed over it. A
// replacement that fails (read-only file or folder, missing folder, full
// disk) leaves the file exactly as it was and no temporary file behind. A
// file whose owner may not write it counts as read-only, like the platform's
// read-only attribute, which holds for an administrator too.

#include <QByteArray>
#include <QString>

namespace nivaro::PrivateProfile {

// Whether the file now holds exactly the bytes.
[[nodiscard]] bool replaceFile(const QString& path, const QByteArray& bytes);

// The next count replacements break off halfway through writing the
// temporary file, as on a full disk or a crash.
void failNextReplacementsForTests(int count);

} // namespace nivaro::PrivateProfile
