// SchedulerAccounts: the scheduler's accounts that SoundInput's background
// thread reads at its looks at a capture (SoundCapture::stallCheck asks only
// at looks that find no new frame): the reading thread's state from its files
// in /proc/self/task, and the machine's pressure account of the processors
// (cpu_pressure.h).  Its files stay open between looks, as a read from their
// start gives the account anew: the reading thread's two for as long as it is
// the thread looked at (a file of a thread that has ended reads nothing,
// never another thread's), the pressure account for the object's life.  A
// file that cannot be opened is not tried again for that thread.
//
// Owned by the thread that reads it (the background thread's own), used from
// that thread alone.
#pragma once

#include "input/cpu_pressure.h"
#include "input/sound_capture.h"

#include <string>

namespace bc {

class SchedulerAccounts {
public:
    // pressureFile: where the machine's pressure account is read; the
    // kernel's file but for tests, which point it at a text of their own.
    explicit SchedulerAccounts(std::string pressureFile = kCpuPressureFile);
    SchedulerAccounts(const SchedulerAccounts &) = delete;
    SchedulerAccounts &operator=(const SchedulerAccounts &) = delete;
    ~SchedulerAccounts();

    // The accounts now, with the reader's for this kernel thread id (none
    // when it is 0 or less).
    SoundCapture::Accounts read(int readerThreadId);

private:
    void forgetReader();
    // The reading thread's state (schedstat's times, stat's state letter).
    // Not known when the thread is unknown or gone, or the kernel keeps no
    // such account.
    SoundCapture::ReaderAccount reader(int threadId);
    // The machine's pressure account; not known when its file cannot be
    // read or its text holds none.
    SoundCapture::MachineAccount machine();

    std::string m_pressureFile;
    int m_threadId = 0;
    int m_schedstat = -1;
    int m_stat = -1;
    bool m_pressureTried = false;
    int m_pressure = -1;
};

} // namespace bc
