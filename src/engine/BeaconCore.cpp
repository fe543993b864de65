/*
 * Binds each member of BeaconCore to the library function of the same name, opened with dlopen.
 * One process-wide object lives in g_instance, made on first use or by setLibraryPath(). Every
 * wrapper goes through call(), which asks resolve() for the symbol at that moment. resolve() opens
 * the file on the first call after construction or rebinding, then looks the name up, and throws
 * FunctionNotFoundException when either step fails.
 */
#include "engine/BeaconCore.h"

#include "model/AppPaths.h"

#include <dlfcn.h>

#include <memory>

// what() carries both the name and the detail (the loader's text or the library path); function()
// keeps the name alone, for callers that test which entry point was absent.
FunctionNotFoundException::FunctionNotFoundException(const QString &function, const QString &detail)
    : std::runtime_error(QStringLiteral("Function not found: %1 (%2)").arg(function, detail).toStdString()),
      m_function(function)
{}

namespace {
// Destroyed at process exit; the destructor does not close the handle, so the library stays mapped
// until then.
std::unique_ptr<BeaconCore> g_instance;
}

BeaconCore::BeaconCore(const QString &libraryPath) : m_path(libraryPath) {}

BeaconCore::~BeaconCore()
{
    // The library keeps pointers into the station table and may run threads:
    // it stays loaded for the life of the process, so the handle is not closed.
}

// The object is made on the first call, but the file itself opens only when a wrapper first
// reaches resolve().
BeaconCore &BeaconCore::instance()
{
    if (!g_instance)
        g_instance = std::make_unique<BeaconCore>(AppPaths::libraryPath());
    return *g_instance;
}

void BeaconCore::setLibraryPath(const QString &path)
{
    // The one binding is rebound in place, so the contexts already handed out
    // reach the new library too.  The old handle stays open, as it would have
    // with a new binding.
    if (!g_instance) {
        g_instance = std::make_unique<BeaconCore>(path);
        return;
    }
    // Clearing the handle makes the next resolve() dlopen the new path instead of looking names up
    // in the old library.
    g_instance->m_path = path;
    g_instance->m_handle = nullptr;
}

void *BeaconCore::resolve(const char *name)
{
    // A failed open leaves m_handle null, so each later call tries to open the file again and
    // throws again until it succeeds.
    if (!m_handle) {
        const QByteArray path = m_path.toLocal8Bit();
        // RTLD_NOW binds the library's own undefined symbols at open, so a broken dependency fails
        // here; RTLD_LOCAL keeps its symbols out of libraries loaded later.
        m_handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char *err = dlerror();
            throw FunctionNotFoundException(QString::fromLatin1(name), err ? QString::fromLocal8Bit(err) : m_path);
        }
    }
    // Discards error text left by an earlier dl call; a missing symbol is reported with the
    // library path as detail, not dlerror's text.
    dlerror();
    void *sym = dlsym(m_handle, name);
    if (!sym)
        throw FunctionNotFoundException(QString::fromLatin1(name), m_path);
    return sym;
}

// Each function's type comes from beaconcore.h, so the binding cannot drift
// from the library's declarations.
#define BC_CALL(NAME, ...) call<decltype(::NAME)>(#NAME, __VA_ARGS__)
// Defines a whole member for a function with no arguments; with Args empty, call()'s check demands
// that the header declare int64_t().
#define BC_CALL0(NAME)                                                                                                 \
    int64_t BeaconCore::NAME() { return call<decltype(::NAME)>(#NAME); }

// Args are deduced from the wrapper's own parameter types, here one int32_t, so the header must
// declare exactly int64_t(int32_t) or compilation stops.
int64_t BeaconCore::set_max_zcount_error(int32_t v) { return BC_CALL(set_max_zcount_error, v); }
int64_t BeaconCore::set_zcount_offset(int32_t v) { return BC_CALL(set_zcount_offset, v); }
int64_t BeaconCore::set_decodeAllMsgTypes(int32_t v) { return BC_CALL(set_decodeAllMsgTypes, v); }
int64_t BeaconCore::set_decodeSteps(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return BC_CALL(set_decodeSteps, a, b, c, d);
}
int64_t BeaconCore::set_station_list(void *block) { return BC_CALL(set_station_list, block); }
int64_t BeaconCore::get_timestamps_for_station(int32_t i, uint32_t *t, int32_t cap)
{
    return BC_CALL(get_timestamps_for_station, i, t, cap);
}
int64_t BeaconCore::set_timestamps_for_station(int32_t i, uint32_t *t, int32_t n)
{
    return BC_CALL(set_timestamps_for_station, i, t, n);
}
int64_t BeaconCore::get_first_timestamp_for_station(int32_t i) { return BC_CALL(get_first_timestamp_for_station, i); }
int64_t BeaconCore::get_last_timestamp_for_station(int32_t i) { return BC_CALL(get_last_timestamp_for_station, i); }
int64_t BeaconCore::get_unid_stations(void *block, int32_t max) { return BC_CALL(get_unid_stations, block, max); }
// A float or int at a call site is converted to the wrapper's double first, so call() still
// compares double against the header.
int64_t BeaconCore::setDemodObjects(int32_t half, double centre, double rate)
{
    return BC_CALL(setDemodObjects, half, centre, rate);
}
BC_CALL0(ready_for_more_data)
int64_t BeaconCore::feed_new_data_16_bits(int32_t n, void *b, uint32_t t)
{
    return BC_CALL(feed_new_data_16_bits, n, b, t);
}
int64_t BeaconCore::feed_new_data_24_bits(int32_t n, void *b, uint32_t t)
{
    return BC_CALL(feed_new_data_24_bits, n, b, t);
}
int64_t BeaconCore::feed_new_data_32_bits(int32_t n, void *b, uint32_t t)
{
    return BC_CALL(feed_new_data_32_bits, n, b, t);
}
BC_CALL0(stop_demod_tasks)
BC_CALL0(clear_audio_demods)
int64_t BeaconCore::set_up_audio_demod(int32_t baud, double tuned, double channel)
{
    return BC_CALL(set_up_audio_demod, baud, tuned, channel);
}
BC_CALL0(ready_for_more_data_audio_tasks)
int64_t BeaconCore::process_audio_demod(int32_t n, int16_t *b, int64_t t)
{
    return BC_CALL(process_audio_demod, n, b, t);
}
BC_CALL0(finish_audio_demod_tasks)
int64_t BeaconCore::start_dgps_udp_listening(int32_t port) { return BC_CALL(start_dgps_udp_listening, port); }
BC_CALL0(stop_dgps_udp_listening)
int64_t BeaconCore::set_udp_sender_address(const char *address) { return BC_CALL(set_udp_sender_address, address); }
int64_t BeaconCore::set_udp_decoding(int32_t on) { return BC_CALL(set_udp_decoding, on); }
BC_CALL0(get_udp_ignored_seconds)
BC_CALL0(readMaxVal)
int64_t BeaconCore::get_dgps_spectrum(void *b) { return BC_CALL(get_dgps_spectrum, b); }
int64_t BeaconCore::GetSdrPlayDevice(char *a, char *b) { return BC_CALL(GetSdrPlayDevice, a, b); }
int64_t BeaconCore::start_dgps_sdrplay_listening(int32_t v) { return BC_CALL(start_dgps_sdrplay_listening, v); }
int64_t BeaconCore::start_sdrplay_receive(int64_t v) { return BC_CALL(start_sdrplay_receive, v); }
int64_t BeaconCore::SdrPlayReInit(int64_t a, int64_t b, int64_t c) { return BC_CALL(SdrPlayReInit, a, b, c); }
int64_t BeaconCore::SdrPlaySetAgc(int64_t a, int64_t b, int64_t c) { return BC_CALL(SdrPlaySetAgc, a, b, c); }
BC_CALL0(SdrPlay_get_gRdB)
BC_CALL0(SdrPlay_get_lnaGRdB)
BC_CALL0(BuildSoundDeviceList)
int64_t BeaconCore::GetSoundDeviceInfo(int64_t i, void *info, char *name)
{
    return BC_CALL(GetSoundDeviceInfo, i, info, name);
}
BC_CALL0(CreateDgpsBackgroundThread)
int64_t BeaconCore::StartSoundInput(int64_t p) { return BC_CALL(StartSoundInput, p); }
int64_t BeaconCore::sound_input_start_nowait(int64_t p, int64_t waitMs)
{
    return BC_CALL(sound_input_start_nowait, p, waitMs);
}
BC_CALL0(sound_input_start_status)
BC_CALL0(StopSoundInput)
BC_CALL0(GetCurrentInputVolume)
BC_CALL0(check_not_done_processing_audio)
BC_CALL0(QuitDgpsStuff)
BC_CALL0(sound_input_lost)
int64_t BeaconCore::sound_input_status_text(int64_t status, char *textBlock)
{
    return BC_CALL(sound_input_status_text, status, textBlock);
}
int64_t BeaconCore::set_sound_input_decodeSteps(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return BC_CALL(set_sound_input_decodeSteps, a, b, c, d);
}
// Like every wrapper, this runs dlsym again on each call; only the open handle is kept between
// calls.
BC_CALL0(get_dropped_seconds)
