#pragma once

#include <QtGlobal>

namespace nivaro {

// Ends the process `pid` at once (SIGKILL), and where the system allows it
// gives the process's memory back on a thread of its own. A killed process
// frees its memory itself before its end is complete, and only then does its
// parent learn of it: for a process of a gigabyte that took seconds on a busy
// machine. False when there was no process `pid` to end (or `pid` is not a
// single process's number).
bool endProcessNow(qint64 pid);

} // namespace nivaro
