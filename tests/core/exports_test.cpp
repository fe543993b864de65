// The shared library (and its recording stand-in) export exactly the
// functions that beaconcore.h declares: nothing missing, nothing extra.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> declaredFunctions()
{
    std::ifstream in(BEACONCORE_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::set<std::string> names;
    const std::regex decl(R"(BEACONCORE_API\s+int64_t\s+(\w+)\s*\()");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> exportedSymbols(const std::string &library)
{
    std::set<std::string> names;
    const std::string cmd = "nm -D --defined-only '" + library + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name)
            names.insert(name);
    }
    EXPECT_EQ(pclose(p), 0) << cmd;
    return names;
}

TEST(Exports, HeaderDeclaresFortyNineFunctions)
{
    // 39, set_udp_sender_address, get_dropped_seconds, the sound input's
    // own search plan (set_sound_input_decodeSteps), lost-device flag
    // (sound_input_lost), results in words (sound_input_status_text) and
    // start that never waits with its result (sound_input_start_nowait,
    // sound_input_start_status), the network input's gate to the decoder
    // (set_udp_decoding, get_udp_ignored_seconds), and the end of an audio
    // file's decoding at Quit (finish_audio_demod_tasks).
    EXPECT_EQ(declaredFunctions().size(), 49u);
}

TEST(Exports, LibraryExportsExactlyTheHeaderFunctions)
{
    EXPECT_EQ(exportedSymbols(BEACONCORE_LIB), declaredFunctions());
}

TEST(Exports, ProbeExportsExactlyTheHeaderFunctions)
{
    EXPECT_EQ(exportedSymbols(BEACONCORE_PROBE_PATH), declaredFunctions());
}

} // namespace
