// ScopedPrompts: scripted prompts installed for the life of the object, the
// previous prompts put back after.  Owned by one test; main thread only.
#pragma once

#include "model/Prompts.h"

namespace testsupport {

template<class Scripted = ScriptedPrompts>
class ScopedPrompts {
public:
    ScopedPrompts() { m_previous = Prompts::install(&prompts); }
    ~ScopedPrompts() { Prompts::install(m_previous); }
    ScopedPrompts(const ScopedPrompts &) = delete;
    ScopedPrompts &operator=(const ScopedPrompts &) = delete;

    Scripted prompts;

private:
    Prompts *m_previous = nullptr;
};

} // namespace testsupport
