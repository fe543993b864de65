// libbeaconcore_probe: a stand-in for libbeaconcore that records every call
// with its exact arguments and answers with scripted results, so tests can
// check precisely what the application asks of the decoder.
//
// Environment, read at every call:
//   BEACONCORE_PROBE_LOG     file to which one line per call is appended, e.g.
//                            "set_decodeSteps(-3,5,1,1)" or
//                            "setDemodObjects(1,300000,250000)".  Doubles print
//                            with %.17g, pointers as "ptr" or "null".  Feeds add
//                            " fnv1a=xxxxxxxx" over the bytes handed in.
//   BEACONCORE_PROBE_SCRIPT  file of lines "function_name v1,v2,v3": the
//                            successive results of that function (the last one
//                            repeats).  Lines "function_name[k] hex1,hex2" give
//                            the successive bytes written into the function's
//                            k-th pointer argument (0-based), never more than
//                            the block size the interface names.  Results
//                            default to 0, except ready_for_more_data and
//                            ready_for_more_data_audio_tasks, which default to
//                            1.  Call counters start again whenever the script
//                            file's contents change.
// Calls may come from any thread; one lock serialises them.
#include "beaconcore.h"

#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// Exported with C linkage and default visibility so that each entry point keeps its plain name in
// the shared object even when the rest is built with hidden symbols.
#define PROBE_API extern "C" __attribute__((visibility("default")))

namespace {

// Held for the whole of each call, so log order, script reading and counter updates happen as one
// step even when calls come from several threads.
std::mutex g_mutex;
// The script text last seen; any difference at the next call resets every counter in g_calls.
std::string g_scriptText;
std::map<std::string, std::size_t> g_calls; // calls per function since the script changed

// Parsed form of the script file, rebuilt from scratch at every call rather than cached.
struct Script {
    std::map<std::string, std::vector<int64_t>> results;
    std::map<std::string, std::vector<std::string>> blocks; // key "name[k]"
};

// A missing or unreadable file reads as an empty string, which the script parser treats as no
// script.
std::string readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits a value list on commas and drops spaces, tabs and carriage returns, so a script written
// with CRLF endings or "1, 2" still parses. An empty input yields one empty item, never an empty
// vector.
std::vector<std::string> splitCommas(const std::string &s)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ' && c != '\r' && c != '\t') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Reads the script named by the environment at this moment; an unset variable gives empty text, so
// every function falls back to its default.
Script loadScript()
{
    Script script;
    const char *path = std::getenv("BEACONCORE_PROBE_SCRIPT");
    const std::string text = path ? readFile(path) : std::string();
    // Counters start again only when the text really changes, so rewriting identical contents
    // keeps the call positions running.
    if (text != g_scriptText) {
        g_scriptText = text;
        g_calls.clear();
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        // A line needs a space between key and values; a bare name is ignored entirely.
        if (line.empty() || space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        const auto values = splitCommas(line.substr(space + 1));
        // Any key containing '[' is a block key such as "GetSdrPlayDevice[1]". A repeated block
        // line replaces the earlier one.
        if (key.find('[') != std::string::npos) {
            script.blocks[key] = values;
        } else {
            // Repeated result lines for one function append to the same list: "f 1" then "f 2"
            // behaves as "f 1,2". A line with no values still creates an empty entry, which call
            // treats as absent.
            auto &v = script.results[key];
            // Base 0 lets values be written as decimal, 0x-prefixed hex or 0-prefixed octal.
            for (const auto &x : values)
                if (!x.empty())
                    v.push_back(std::strtoll(x.c_str(), nullptr, 0));
        }
    }
    return script;
}

// Opens, appends and closes per line, so a test reading the log between calls sees every line
// already written.
void appendLog(const std::string &line)
{
    const char *path = std::getenv("BEACONCORE_PROBE_LOG");
    // An unset or empty variable turns logging off without affecting results.
    if (!path || !*path)
        return;
    if (FILE *f = std::fopen(path, "ab")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

std::string fmt(const char *format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// The log reads the same under every locale: a decimal point, never a comma.
std::string d(double v)
{
    char buf[64];
    // Shortest general format with 17 significant digits, matching %.17g but independent of the C
    // locale's decimal separator.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}
std::string i(int64_t v) { return fmt("%" PRId64, v); }
std::string u(uint64_t v) { return fmt("%" PRIu64, v); }
// Only presence is logged, so logs stay identical between runs despite differing addresses.
std::string p(const void *ptr) { return ptr ? "ptr" : "null"; }

uint32_t fnv1a(const void *data, std::size_t n)
{
    uint32_t h = 2166136261u;
    const auto *b = static_cast<const unsigned char *>(data);
    for (std::size_t k = 0; k < n; ++k) {
        h ^= b[k];
        h *= 16777619u;
    }
    return h;
}

// Returns -1 for anything that is not a hex digit, which stops the block copy in call.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One call: log it, write scripted blocks, return the scripted result.
// blocks: the call's pointer arguments with the bytes each may receive.
struct Block {
    // Destination of scripted bytes; a null pointer is skipped.
    void *ptr;
    // Most bytes this argument may receive; zero means nothing is written.
    std::size_t capacity;
};

// The order matters: the line is logged before the script is read, and the counter is taken after
// loadScript, so a changed script makes this call index 0.
int64_t call(const char *name, const std::string &args, std::vector<Block> blocks = {},
             const std::string &suffix = std::string(), int64_t fallback = 0)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    appendLog(std::string(name) + "(" + args + ")" + suffix);
    const Script script = loadScript();
    // n is this call's 0-based position for this function; it advances whether or not the script
    // mentions the function.
    const std::size_t n = g_calls[name]++;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        auto it = script.blocks.find(std::string(name) + "[" + std::to_string(k) + "]");
        // The k-th entry of the blocks vector is matched to key "name[k]"; missing keys, empty
        // lists and null pointers leave the caller's memory untouched.
        if (it == script.blocks.end() || it->second.empty() || !blocks[k].ptr)
            continue;
        // Picks the entry for this call and repeats the last one afterwards, e.g. with "f[0]
        // aa,bb" the third call still writes bb.
        const std::string &hex = it->second[std::min(n, it->second.size() - 1)];
        auto *out = static_cast<unsigned char *>(blocks[k].ptr);
        // Stops at capacity, at an odd trailing digit or at the first bad digit; bytes already
        // written stay, and bytes past the hex text keep their old contents. "0a1" with capacity 4
        // writes one byte, 0x0a.
        for (std::size_t j = 0; j + 1 < hex.size() && j / 2 < blocks[k].capacity; j += 2) {
            const int hi = hexValue(hex[j]), lo = hexValue(hex[j + 1]);
            if (hi < 0 || lo < 0)
                break;
            out[j / 2] = static_cast<unsigned char>(hi * 16 + lo);
        }
    }
    auto it = script.results.find(name);
    // Same indexing as blocks: with "ready_for_more_data 0,2,-1,1" the first four calls return 0,
    // 2, -1, 1 and every later one returns 1.
    if (it == script.results.end() || it->second.empty())
        return fallback;
    return it->second[std::min(n, it->second.size() - 1)];
}

// Nothing is appended for a null block or a non-positive byte count, so a feed with zero or
// negative frames logs only its arguments.
std::string hashSuffix(const void *block, int64_t bytes)
{
    if (!block || bytes <= 0)
        return std::string();
    return fmt(" fnv1a=%08x", fnv1a(block, std::size_t(bytes)));
}

// A non-positive element count gives capacity 0, so the probe never writes through that pointer.
std::size_t capacityOf(int64_t n, std::size_t each) { return n > 0 ? std::size_t(n) * each : 0; }

} // namespace

PROBE_API int64_t set_max_zcount_error(int32_t s) { return call(__func__, i(s)); }
PROBE_API int64_t set_zcount_offset(int32_t s) { return call(__func__, i(s)); }
PROBE_API int64_t set_decodeAllMsgTypes(int32_t a) { return call(__func__, i(a)); }
PROBE_API int64_t set_decodeSteps(int32_t a, int32_t b, int32_t c, int32_t e)
{
    return call(__func__, i(a) + "," + i(b) + "," + i(c) + "," + i(e));
}
PROBE_API int64_t set_station_list(void *b) { return call(__func__, p(b)); }
PROBE_API int64_t get_timestamps_for_station(int32_t index, uint32_t *t, int32_t cap)
{
    // Timestamps are 4-byte values, so a scripted block fills at most cap of them.
    return call(__func__, i(index) + "," + p(t) + "," + i(cap), {{t, capacityOf(cap, 4)}});
}
PROBE_API int64_t set_timestamps_for_station(int32_t index, uint32_t *t, int32_t n)
{
    std::string list;
    // Entries join with ':' because ',' already separates arguments; listing stops after 100000
    // entries while the logged n stays as passed.
    for (int32_t k = 0; t && k < n && k < 100000; ++k)
        list += (k ? ":" : "") + u(t[k]);
    return call(__func__, i(index) + "," + p(t) + "," + i(n), {}, t && n > 0 ? " times=" + list : "");
}
PROBE_API int64_t get_first_timestamp_for_station(int32_t index) { return call(__func__, i(index)); }
PROBE_API int64_t get_last_timestamp_for_station(int32_t index) { return call(__func__, i(index)); }
PROBE_API int64_t get_unid_stations(void *b, int32_t max)
{
    return call(__func__, p(b) + "," + i(max), {{b, capacityOf(max, 16)}});
}
PROBE_API int64_t setDemodObjects(int32_t half, double centre, double rate)
{
    return call(__func__, i(half) + "," + d(centre) + "," + d(rate));
}
// Defaults to 1 so an unscripted feed loop proceeds instead of waiting forever.
PROBE_API int64_t ready_for_more_data(void) { return call(__func__, "", {}, "", 1); }
PROBE_API int64_t feed_new_data_16_bits(int32_t n, void *b, uint32_t t)
{
    return call(__func__, i(n) + "," + p(b) + "," + u(t), {}, hashSuffix(b, int64_t(n) * 4));
}
PROBE_API int64_t feed_new_data_24_bits(int32_t n, void *b, uint32_t t)
{
    return call(__func__, i(n) + "," + p(b) + "," + u(t), {}, hashSuffix(b, int64_t(n) * 6));
}
PROBE_API int64_t feed_new_data_32_bits(int32_t n, void *b, uint32_t t)
{
    return call(__func__, i(n) + "," + p(b) + "," + u(t), {}, hashSuffix(b, int64_t(n) * 8));
}
PROBE_API int64_t stop_demod_tasks(void) { return call(__func__, ""); }
PROBE_API int64_t clear_audio_demods(void) { return call(__func__, ""); }
PROBE_API int64_t set_up_audio_demod(int32_t baud, double tuned, double channel)
{
    return call(__func__, i(baud) + "," + d(tuned) + "," + d(channel));
}
PROBE_API int64_t ready_for_more_data_audio_tasks(void) { return call(__func__, "", {}, "", 1); }
PROBE_API int64_t process_audio_demod(int32_t n, int16_t *b, int64_t t)
{
    // Audio samples are single 16-bit values, hence 2 bytes each.
    return call(__func__, i(n) + "," + p(b) + "," + i(t), {}, hashSuffix(b, int64_t(n) * 2));
}
PROBE_API int64_t finish_audio_demod_tasks(void) { return call(__func__, ""); }
PROBE_API int64_t start_dgps_udp_listening(int32_t port) { return call(__func__, i(port)); }
PROBE_API int64_t stop_dgps_udp_listening(void) { return call(__func__, ""); }
PROBE_API int64_t set_udp_sender_address(const char *a)
{
    // The address is logged in quotes exactly as given, so an empty string shows as "" and stays
    // distinct from null.
    return call(__func__, a ? "\"" + std::string(a) + "\"" : std::string("null"));
}
PROBE_API int64_t set_udp_decoding(int32_t on) { return call(__func__, i(on)); }
PROBE_API int64_t get_udp_ignored_seconds(void) { return call(__func__, ""); }
PROBE_API int64_t readMaxVal(void) { return call(__func__, ""); }
// The spectrum block has a fixed size of 4096 bytes since the call takes no length.
PROBE_API int64_t get_dgps_spectrum(void *b) { return call(__func__, p(b), {{b, 4096}}); }
PROBE_API int64_t GetSdrPlayDevice(char *info, char *name)
{
    // Both text buffers accept up to 1024 bytes; keys [0] and [1] address info and name in that
    // order.
    return call(__func__, p(info) + "," + p(name), {{info, 1024}, {name, 1024}});
}
PROBE_API int64_t start_dgps_sdrplay_listening(int32_t v) { return call(__func__, i(v)); }
PROBE_API int64_t start_sdrplay_receive(int64_t v) { return call(__func__, i(v)); }
PROBE_API int64_t SdrPlayReInit(int64_t a, int64_t b, int64_t c)
{
    return call(__func__, i(a) + "," + i(b) + "," + i(c));
}
PROBE_API int64_t SdrPlaySetAgc(int64_t a, int64_t b, int64_t c)
{
    return call(__func__, i(a) + "," + i(b) + "," + i(c));
}
PROBE_API int64_t SdrPlay_get_gRdB(void) { return call(__func__, ""); }
PROBE_API int64_t SdrPlay_get_lnaGRdB(void) { return call(__func__, ""); }
PROBE_API int64_t BuildSoundDeviceList(void) { return call(__func__, ""); }
PROBE_API int64_t GetSoundDeviceInfo(int64_t index, void *info, char *name)
{
    return call(__func__, i(index) + "," + p(info) + "," + p(name), {{info, 1024}, {name, 1024}});
}
PROBE_API int64_t CreateDgpsBackgroundThread(void) { return call(__func__, ""); }
PROBE_API int64_t StartSoundInput(int64_t pos) { return call(__func__, i(pos)); }
PROBE_API int64_t sound_input_start_nowait(int64_t pos, int64_t waitMs)
{
    return call(__func__, i(pos) + "," + i(waitMs));
}
PROBE_API int64_t sound_input_start_status(void) { return call(__func__, ""); }
PROBE_API int64_t StopSoundInput(void) { return call(__func__, ""); }
PROBE_API int64_t GetCurrentInputVolume(void) { return call(__func__, ""); }
PROBE_API int64_t check_not_done_processing_audio(void) { return call(__func__, ""); }
PROBE_API int64_t QuitDgpsStuff(void) { return call(__func__, ""); }
PROBE_API int64_t sound_input_lost(void) { return call(__func__, ""); }
PROBE_API int64_t sound_input_status_text(int64_t status, char *text)
{
    return call(__func__, i(status) + "," + p(text), {{text, 1024}});
}
PROBE_API int64_t set_sound_input_decodeSteps(int32_t a, int32_t b, int32_t c, int32_t e)
{
    return call(__func__, i(a) + "," + i(b) + "," + i(c) + "," + i(e));
}
PROBE_API int64_t get_dropped_seconds(void) { return call(__func__, ""); }
