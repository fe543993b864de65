#include "input/alsa_card.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>

// ALSA's error.h declares snd_lib_error_set_local outside its C linkage block.
extern "C" {
#include <alsa/asoundlib.h>
}

namespace bc {

namespace {

// Plugin chains are a few links long; a configuration that loops is cut here.
constexpr int kMaxLinks = 16;

// The lookups expand the configuration's functions, which say why they fail
// for a card that is absent ("Cannot get card index"): not a failure here, so
// nothing is printed while they run on this thread.
class QuietAlsa {
public:
    QuietAlsa() : m_previous(snd_lib_error_set_local(&quiet)) {}
    ~QuietAlsa() { snd_lib_error_set_local(m_previous); }
    QuietAlsa(const QuietAlsa &) = delete;
    QuietAlsa &operator=(const QuietAlsa &) = delete;

private:
    static void quiet(const char *, int, const char *, int, const char *, va_list) {}
    snd_local_error_handler_t m_previous;
};

snd_config_t *child(snd_config_t *node, const char *key)
{
    snd_config_t *c = nullptr;
    return snd_config_search(node, key, &c) >= 0 ? c : nullptr;
}

std::string stringOf(snd_config_t *node)
{
    const char *s = nullptr;
    if (node && snd_config_get_type(node) == SND_CONFIG_TYPE_STRING && snd_config_get_string(node, &s) >= 0 && s)
        return s;
    return {};
}

std::string asciiOf(snd_config_t *node)
{
    char *s = nullptr;
    if (!node || snd_config_get_ascii(node, &s) < 0 || !s)
        return {};
    std::string text = s;
    std::free(s);
    return text;
}

bool allDigits(const std::string &s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string hwKey(snd_config_t *definition)
{
    std::string card = asciiOf(child(definition, "card"));
    if (!allDigits(card) && !card.empty()) {
        const int index = snd_card_get_index(card.c_str()); // a card's id ("PCH") when it is present
        if (index >= 0)
            card = std::to_string(index);
    }
    std::string device = asciiOf(child(definition, "device"));
    if (device.empty())
        device = "0";
    return "hw:" + (card.empty() ? std::string("?") : card) + "," + device;
}

std::string named(snd_config_t *config, const std::string &name, const std::string &lastName, int links);

// lastName: the last named PCM on the way to this definition.
std::string walk(snd_config_t *config, snd_config_t *definition, const std::string &lastName, int links)
{
    if (stringOf(child(definition, "type")) == "hw")
        return hwKey(definition);
    snd_config_t *next = child(definition, "slave.pcm");
    if (!next) {
        snd_config_t *slave = child(definition, "slave");
        if (slave && snd_config_get_type(slave) == SND_CONFIG_TYPE_STRING)
            next = slave;
    }
    if (!next)
        next = child(definition, "capture.pcm"); // an asym's capture side
    if (!next || links >= kMaxLinks)
        return "pcm:" + lastName;
    if (snd_config_get_type(next) == SND_CONFIG_TYPE_STRING)
        return named(config, stringOf(next), lastName, links + 1);
    if (snd_config_get_type(next) == SND_CONFIG_TYPE_COMPOUND)
        return walk(config, next, lastName, links + 1);
    return "pcm:" + lastName;
}

std::string named(snd_config_t *config, const std::string &name, const std::string &lastName, int links)
{
    const std::string fallback = "pcm:" + (lastName.empty() ? name : lastName);
    snd_config_t *definition = nullptr;
    if (name.empty() || snd_config_search_definition(config, "pcm", name.c_str(), &definition) < 0 || !definition)
        return fallback;
    // "null" holds nothing: two file plugins over it are two sources.
    const std::string key = stringOf(child(definition, "type")) == "null" && !lastName.empty()
                                ? fallback
                                : walk(config, definition, name, links);
    snd_config_delete(definition);
    return key;
}

// PortAudio's hardware rows end in the PCM's own name: "... (hw:0,0)".
std::string pcmName(const std::string &portAudioName)
{
    const std::size_t open = portAudioName.rfind("(hw:");
    if (open != std::string::npos && portAudioName.back() == ')')
        return portAudioName.substr(open + 1, portAudioName.size() - open - 2);
    return portAudioName;
}

} // namespace

std::string alsaCardKey(snd_config_t *config, const std::string &portAudioName)
{
    if (!config)
        return "pcm:" + portAudioName;
    const QuietAlsa quiet;
    return named(config, pcmName(portAudioName), std::string(), 0);
}

std::string alsaCardKey(const std::string &portAudioName)
{
    snd_config_t *top = nullptr;
    if (snd_config_update_ref(&top) < 0 || !top)
        return "pcm:" + portAudioName;
    std::string key = alsaCardKey(top, portAudioName);
    snd_config_unref(top);
    return key;
}

} // namespace bc
