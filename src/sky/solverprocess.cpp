/*
 * Finds and signals the processes of one solve by a mark in their environment. NewMark joins the
 * process id and a random number into a NAME=value entry, which MarkName and MarkValue take apart
 * again for setting it. Signal reaches the process group first, then whatever Marked finds in
 * /proc, where Carries tests each environment. The caller keeps both mark and group number.
 */
#include "sky/solverprocess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace sky::solver {

namespace {
constexpr char kName[] = "ANGULON_SOLVE";
// More than any environment holds; a longer one is read that far.
constexpr qint64 kMaxEnvironment = 1 << 20;
} // namespace

QByteArray NewMark()
{
    return QByteArray(kName) + '=' + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

QString MarkName()
{
    return QString::fromLatin1(kName);
}

QString MarkValue(const QByteArray &mark)
{
    return QString::fromLatin1(mark.mid(mark.indexOf('=') + 1));
}

bool Carries(const QByteArray &environment, const QByteArray &mark)
{
    if (mark.isEmpty())
        return false;
    // Whole entries are compared, so a mark ending in -1a does not match one ending in -1ab. The
    // last entry may lack its NUL.
    for (qsizetype at = 0; at < environment.size();) {
        qsizetype end = environment.indexOf('\0', at);
        if (end < 0)
            end = environment.size();
        if (QByteArrayView(environment).sliced(at, end - at) == mark)
            return true;
        at = end + 1;
    }
    return false;
}

std::vector<pid_t> Marked(const QByteArray &mark)
{
    std::vector<pid_t> found;
    if (mark.isEmpty())
        return found;
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toLong(&number));
        if (!number || pid == self)
            continue;
        const QByteArray dir = "/proc/" + entry.toLatin1();
        struct stat st {};
        // A process that ended since the listing fails here and is passed over.
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != me)
            continue;
        QFile f(QString::fromLatin1(dir + "/environ"));
        if (f.open(QIODevice::ReadOnly) && Carries(f.read(kMaxEnvironment), mark))
            found.push_back(pid);
    }
    return found;
}

bool Signal(pid_t &group, const QByteArray &mark, int signal)
{
    bool there = false;
    if (group > 0) {
        // EPERM means the group exists though it may not be signalled, so it counts as there.
        if (::kill(-group, signal) == 0 || errno == EPERM)
            there = true;
        else
            group = 0;
    }
    for (const pid_t pid : Marked(mark))
        if (::kill(pid, signal) == 0)
            there = true;
    return there;
}

} // namespace sky::solver
