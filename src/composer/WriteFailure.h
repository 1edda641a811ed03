#pragma once

#include <QString>

namespace nivaro {

// Why a file that just failed to be written cannot be, in words for the user
// ("файл доступен только для чтения"), found by looking at the file, its
// folder and its disk afterwards; a general phrase when none of them shows a
// cause (a write that broke off).
QString describeWriteFailure(const QString& filePath);

} // namespace nivaro
