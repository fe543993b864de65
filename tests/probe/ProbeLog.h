// ProbeLog: test-side helper for libbeaconcore_probe.  A ProbeSession points
// the probe's log and script at files in a folder the test owns (through the
// environment, which the probe reads at every call), reads back the logged
// calls and writes scripts of results.
//
// Link the CMake target `beaconcore_probe_helper`; it defines
// BEACONCORE_PROBE_PATH, the absolute path of libbeaconcore_probe.so, to bind
// BeaconCore to (BeaconCore::setLibraryPath or AppPaths::setLibraryPath).
// Single-threaded use in tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace probe {

// Same hash as the probe logs for fed blocks (" fnv1a=xxxxxxxx").
inline uint32_t fnv1a(const void *data, std::size_t n)
{
    uint32_t h = 2166136261u;
    const auto *b = static_cast<const unsigned char *>(data);
    for (std::size_t k = 0; k < n; ++k) {
        h ^= b[k];
        h *= 16777619u;
    }
    return h;
}

inline std::string fnv1aText(const void *data, std::size_t n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", fnv1a(data, n));
    return buf;
}

// Bytes as the hex text of a block line in a script.
inline std::string hex(const void *data, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const auto *b = static_cast<const unsigned char *>(data);
    for (std::size_t k = 0; k < n; ++k) {
        s += digits[b[k] >> 4];
        s += digits[b[k] & 15];
    }
    return s;
}

class ProbeSession {
public:
    // folder: a temporary folder owned by the test.  Starts with an empty log and script.
    explicit ProbeSession(const std::string &folder) : m_log(folder + "/probe.log"), m_script(folder + "/probe.script")
    {
        ::setenv("BEACONCORE_PROBE_LOG", m_log.c_str(), 1);
        ::setenv("BEACONCORE_PROBE_SCRIPT", m_script.c_str(), 1);
        clearLog();
        setScript({});
    }
    ~ProbeSession()
    {
        ::unsetenv("BEACONCORE_PROBE_LOG");
        ::unsetenv("BEACONCORE_PROBE_SCRIPT");
    }

    void clearLog() { std::ofstream(m_log, std::ios::trunc); }

    // Every logged call, in order, e.g. "setDemodObjects(1,300000,250000)".
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    // Logged calls of one function.
    std::vector<std::string> calls(const std::string &function) const
    {
        std::vector<std::string> out;
        for (const auto &l : lines())
            if (l.compare(0, function.size() + 1, function + "(") == 0)
                out.push_back(l);
        return out;
    }

    // Function names only, in call order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &l : lines())
            out.push_back(l.substr(0, l.find('(')));
        return out;
    }

    // results: function -> successive results; blocks: "function[k]" -> successive hex contents.
    void setScript(const std::map<std::string, std::vector<int64_t>> &results,
                   const std::map<std::string, std::vector<std::string>> &blocks = {})
    {
        std::ofstream out(m_script, std::ios::trunc);
        for (const auto &[name, values] : results) {
            out << name << ' ';
            for (std::size_t k = 0; k < values.size(); ++k)
                out << (k ? "," : "") << values[k];
            out << '\n';
        }
        for (const auto &[key, values] : blocks) {
            out << key << ' ';
            for (std::size_t k = 0; k < values.size(); ++k)
                out << (k ? "," : "") << values[k];
            out << '\n';
        }
    }

    const std::string &logPath() const { return m_log; }
    const std::string &scriptPath() const { return m_script; }

private:
    std::string m_log;
    std::string m_script;
};

} // namespace probe
