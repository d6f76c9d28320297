#pragma once
// Ending every process of one solve: solve-field runs in a process group of
// its own, and each process it starts inherits a mark in its environment, so
// that those that leave the group (a new session) are found as well.

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <vector>

namespace sky::solver {

// A mark for one solve's processes, "ANGULON_SOLVE=<unique>", as it stands in
// an environment.
QByteArray NewMark();
// The variable of a mark and its value, to put into a process's environment.
QString MarkName();
QString MarkValue(const QByteArray &mark);

// Whether an environment block (entries ended by NUL, as /proc/<pid>/environ)
// holds `mark` as one of its entries.
bool Carries(const QByteArray &environment, const QByteArray &mark);

// This user's processes, other than this one, whose environment holds `mark`.
std::vector<pid_t> Marked(const QByteArray &mark);

// Sends `signal` to the process group `group` (none when 0) and to every
// process marked `mark`; 0 only asks. True while any of them is there; the
// group's number is set to 0 once it is gone, so it is not asked again
// after the system may have given it to another.
bool Signal(pid_t &group, const QByteArray &mark, int signal);

} // namespace sky::solver
