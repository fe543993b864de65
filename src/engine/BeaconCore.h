// BeaconCore: the application's only way into libbeaconcore.
//
// The library file is opened at the first call and stays open for the life
// of the process (it holds pointers into the station table and runs threads);
// every call looks its function up by name just before calling it, so a
// missing file or symbol shows at the call that needs it, as a
// FunctionNotFoundException naming the function; nothing here catches it.
//
// One process-wide instance (instance()) bound to AppPaths::libraryPath(),
// made by the application and handed to windows through AppContext; tests
// may bind another path with setLibraryPath().  UI thread only.
#pragma once

#include "beaconcore.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

class FunctionNotFoundException : public std::runtime_error {
public:
    FunctionNotFoundException(const QString &function, const QString &detail);
    QString function() const { return m_function; }

private:
    QString m_function;
};

class BeaconCore {
public:
    explicit BeaconCore(const QString &libraryPath);
    ~BeaconCore();
    BeaconCore(const BeaconCore &) = delete;
    BeaconCore &operator=(const BeaconCore &) = delete;

    // The instance bound to the application's library (AppPaths::libraryPath()).
    static BeaconCore &instance();
    // Rebind the shared instance to another file (tests, tools).
    static void setLibraryPath(const QString &path);

    QString libraryPath() const { return m_path; }

    // Settings
    int64_t set_max_zcount_error(int32_t seconds);
    int64_t set_zcount_offset(int32_t seconds);
    int64_t set_decodeAllMsgTypes(int32_t all);
    int64_t set_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep);
    // Stations
    int64_t set_station_list(void *block);
    int64_t get_timestamps_for_station(int32_t index, uint32_t *times, int32_t capacity);
    int64_t set_timestamps_for_station(int32_t index, uint32_t *times, int32_t count);
    int64_t get_first_timestamp_for_station(int32_t index);
    int64_t get_last_timestamp_for_station(int32_t index);
    int64_t get_unid_stations(void *block, int32_t maxRecords);
    // I/Q
    int64_t setDemodObjects(int32_t halfKHzChannels, double centreHz, double rateHz);
    int64_t ready_for_more_data();
    int64_t feed_new_data_16_bits(int32_t frames, void *block, uint32_t unixSecond);
    int64_t feed_new_data_24_bits(int32_t frames, void *block, uint32_t unixSecond);
    int64_t feed_new_data_32_bits(int32_t frames, void *block, uint32_t unixSecond);
    int64_t stop_demod_tasks();
    // Audio
    int64_t clear_audio_demods();
    int64_t set_up_audio_demod(int32_t baud, double tunedKHz, double channelKHz);
    int64_t ready_for_more_data_audio_tasks();
    int64_t process_audio_demod(int32_t samples, int16_t *block, int64_t unixSecond);
    int64_t finish_audio_demod_tasks();
    // Network
    int64_t start_dgps_udp_listening(int32_t port);
    int64_t stop_dgps_udp_listening();
    int64_t set_udp_sender_address(const char *address);
    int64_t set_udp_decoding(int32_t on);
    int64_t get_udp_ignored_seconds();
    int64_t readMaxVal();
    int64_t get_dgps_spectrum(void *block);
    // SDRplay
    int64_t GetSdrPlayDevice(char *infoBlock, char *nameBlock);
    int64_t start_dgps_sdrplay_listening(int32_t enable);
    int64_t start_sdrplay_receive(int64_t unused);
    int64_t SdrPlayReInit(int64_t mode, int64_t lna, int64_t gainReduction);
    int64_t SdrPlaySetAgc(int64_t agc, int64_t setPoint, int64_t lna);
    int64_t SdrPlay_get_gRdB();
    int64_t SdrPlay_get_lnaGRdB();
    // Sound
    int64_t BuildSoundDeviceList();
    int64_t GetSoundDeviceInfo(int64_t index, void *infoBlock, char *nameBlock);
    int64_t CreateDgpsBackgroundThread();
    int64_t StartSoundInput(int64_t inputPosition);
    int64_t sound_input_start_nowait(int64_t inputPosition, int64_t closeWaitMs);
    int64_t sound_input_start_status();
    int64_t StopSoundInput();
    int64_t GetCurrentInputVolume();
    int64_t check_not_done_processing_audio();
    int64_t QuitDgpsStuff();
    int64_t set_sound_input_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep);
    int64_t sound_input_lost();
    // textBlock: BEACONCORE_TEXT_BLOCK_BYTES.  Libraries from before it lack
    // the function: callers catch FunctionNotFoundException and show the number alone.
    int64_t sound_input_status_text(int64_t status, char *textBlock);
    // Overload of the I/Q queue
    int64_t get_dropped_seconds();

private:
    void *resolve(const char *name);
    // Fn is the function's type as beaconcore.h declares it (decltype(::name)):
    // a wrapper whose arguments are not exactly its parameters, or a header
    // that no longer returns int64_t, fails to compile instead of calling
    // through a wrong pointer type.
    template<typename Fn, typename... Args>
    int64_t call(const char *name, Args... args)
    {
        static_assert(std::is_same_v<Fn, int64_t(Args...)>, "wrapper differs from beaconcore.h");
        auto fn = reinterpret_cast<Fn *>(resolve(name));
        return fn(args...);
    }

    QString m_path;
    void *m_handle = nullptr;
};
