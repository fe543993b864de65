// What every benchmark's main() needs around its measurement: reading its
// options from the command line, and spreading independent runs over worker
// threads.  Header only; the benches are single programs run by hand or by
// a smoke test.
#ifndef BENCH_COMMON_BENCH_TOOLS_H
#define BENCH_COMMON_BENCH_TOOLS_H

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Calls f(i) for every i in [0, n) on `threads` workers (at least one), each
// taking the next index as it finishes the last; returns when all are done.
inline void parallelFor(int n, int threads, const std::function<void(int)> &f)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < (threads > 0 ? threads : 1); ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < n; i = next++)
                f(i);
        });
    for (auto &th : pool)
        th.join();
}

// The hardware's threads when `requested` is 0 or less.
inline int threadsOrHardware(int requested)
{
    if (requested > 0)
        return requested;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 1;
}

// A bench's options: each a name ("--rate") bound to the variable it sets.
// parse() reads argv in any order; an unknown option, a missing value or a
// value that is not a number prints the usage line and makes it false.
class Options {
public:
    explicit Options(std::string usage) : m_usage(std::move(usage)) {}

    Options &flag(const char *name, bool &target, bool value = true)
    {
        m_options.push_back({name, false, [&target, value](const char *) {
                                 target = value;
                                 return true;
                             }});
        return *this;
    }
    Options &number(const char *name, double &target)
    {
        return text(name, [&target](const char *v) { return toNumber(v, target); });
    }
    Options &integer(const char *name, int &target)
    {
        return text(name, [&target](const char *v) {
            double d = 0;
            if (!toNumber(v, d))
                return false;
            target = static_cast<int>(d);
            return true;
        });
    }
    Options &integer(const char *name, std::uint64_t &target)
    {
        return text(name, [&target](const char *v) {
            char *end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(v, &end, 10);
            if (end == v || *end != '\0' || errno != 0)
                return false;
            target = n;
            return true;
        });
    }
    Options &word(const char *name, std::string &target)
    {
        return text(name, [&target](const char *v) {
            target = v;
            return true;
        });
    }
    // Any other value: take(value) stores it and says whether it was valid.
    Options &text(const char *name, std::function<bool(const char *)> take)
    {
        m_options.push_back({name, true, std::move(take)});
        return *this;
    }

    bool parse(int argc, char **argv) const
    {
        for (int i = 1; i < argc; ++i) {
            const Option *o = find(argv[i]);
            bool ok = o != nullptr;
            if (ok && o->takesValue)
                ok = i + 1 < argc && o->take(argv[++i]);
            else if (ok)
                ok = o->take(nullptr);
            if (!ok) {
                std::fprintf(stderr, "usage: %s %s\n", argv[0], m_usage.c_str());
                return false;
            }
        }
        return true;
    }

private:
    struct Option {
        std::string name;
        bool takesValue;
        std::function<bool(const char *)> take;
    };

    const Option *find(const std::string &name) const
    {
        for (const Option &o : m_options)
            if (o.name == name)
                return &o;
        return nullptr;
    }
    static bool toNumber(const char *v, double &target)
    {
        char *end = nullptr;
        const double d = std::strtod(v, &end);
        if (end == v || *end != '\0')
            return false;
        target = d;
        return true;
    }

    std::string m_usage;
    std::vector<Option> m_options;
};

} // namespace bench

#endif
