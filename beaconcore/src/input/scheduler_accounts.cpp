/*
 * Reads the scheduler's accounts for the sound input's stall check, re-reading kernel files from
 * offset zero with pread so each look gets fresh text without reopening. The schedstat and stat
 * descriptors belong to one thread id, and a different id closes both and opens the new pair; the
 * pressure file is opened once, on first use, and kept until destruction.
 */
#include "input/scheduler_accounts.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace bc {

namespace {

void closeFile(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The file's text from its start; false when it cannot be read.
bool readFile(int fd, char *text, std::size_t size)
{
    if (fd < 0)
        return false;
    // At most size - 1 bytes are read so the terminator at text[n] always fits; reading nothing
    // counts as unreadable, as for a thread that has ended.
    const ssize_t n = ::pread(fd, text, size - 1, 0);
    if (n <= 0)
        return false;
    text[n] = '\0';
    return true;
}

} // namespace

SchedulerAccounts::SchedulerAccounts(std::string pressureFile) : m_pressureFile(std::move(pressureFile)) {}

SchedulerAccounts::~SchedulerAccounts()
{
    forgetReader();
    closeFile(m_pressure);
}

SoundCapture::Accounts SchedulerAccounts::read(int readerThreadId)
{
    SoundCapture::Accounts accounts;
    accounts.reader = reader(readerThreadId);
    accounts.machine = machine();
    return accounts;
}

void SchedulerAccounts::forgetReader()
{
    closeFile(m_schedstat);
    closeFile(m_stat);
    m_threadId = 0;
}

SoundCapture::ReaderAccount SchedulerAccounts::reader(int threadId)
{
    SoundCapture::ReaderAccount account;
    if (threadId <= 0)
        return account;
    // Only a new id reopens; an id whose files failed to open keeps their -1 descriptors, so
    // readFile fails and they are not retried.
    if (threadId != m_threadId) {
        forgetReader();
        m_threadId = threadId;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", threadId);
        m_schedstat = ::open(path, O_RDONLY | O_CLOEXEC);
        std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", threadId);
        m_stat = ::open(path, O_RDONLY | O_CLOEXEC);
    }
    char text[512];
    // Nanoseconds on a processor, nanoseconds waiting for one, time slices.
    unsigned long long ran = 0, waited = 0;
    if (!readFile(m_schedstat, text, sizeof text) || std::sscanf(text, "%llu %llu", &ran, &waited) != 2)
        return account;
    // "tid (name) S ...": the state follows the name, which may hold anything.
    const char *close = readFile(m_stat, text, sizeof text) ? std::strrchr(text, ')') : nullptr;
    // The state letter sits two past the last ')', so a name holding ')' or spaces cannot shift
    // it; a missing letter leaves the account unknown.
    if (!close || close[1] != ' ' || close[2] == '\0')
        return account;
    account.known = true;
    account.runnable = close[2] == 'R';
    account.ranSeconds = double(ran) * 1e-9;
    account.waitedSeconds = double(waited) * 1e-9;
    return account;
}

SoundCapture::MachineAccount SchedulerAccounts::machine()
{
    if (!m_pressureTried) {
        m_pressureTried = true;
        m_pressure = ::open(m_pressureFile.c_str(), O_RDONLY | O_CLOEXEC);
    }
    char text[256];
    if (!readFile(m_pressure, text, sizeof text))
        return {};
    return cpuPressureAccount(text);
}

} // namespace bc
