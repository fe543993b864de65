/*
 * beaconcore.h - the flat C interface of libbeaconcore, the DGPS beacon decoder.
 *
 * The application loads libbeaconcore.so at run time by path and looks every
 * function up by name.  Only this header crosses the boundary: no C++ type,
 * no exception, no ownership of caller memory beyond what is stated below.
 *
 * Conventions
 *  - Every function returns int64_t; a result that carries no meaning is 0.
 *  - Integers are 32-bit signed unless stated; indexes out of range, null
 *    pointers and negative capacities are ignored (nothing written, result 0).
 *  - Times are Unix seconds (UTC), unsigned 32-bit, except process_audio_demod.
 *  - Frequencies: kHz for stations and audio channels, Hz for the I/Q band.
 *  - Blocks: caller memory, valid for the duration of the call.  A feed block
 *    is copied before the feed returns.  The station table block handed to
 *    set_station_list stays valid (and at the same address) until replaced.
 *
 * The library never throws across this boundary, never exits and never
 * prints to stdout.
 */
#ifndef BEACONCORE_H
#define BEACONCORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BEACONCORE_BUILDING)
#define BEACONCORE_API __attribute__((visibility("default")))
#else
#define BEACONCORE_API
#endif

/* ---- Shared station table ------------------------------------------------ */

#define BEACONCORE_TABLE_BYTES 140000 /* whole StationTableBlock */
#define BEACONCORE_RECORD_BYTES 152   /* one StationRecord */
#define BEACONCORE_HEADER_BYTES 8     /* numStations + reserved */
#define BEACONCORE_MAX_STATIONS 921   /* 8 + 921 * 152 = 140000 */

/* One catalogue entry with its decode statistics; native byte order. */
typedef struct StationRecord {
    float frequency;        /*   0: kHz                                   */
    int32_t id;             /*   4: transmitting station ID               */
    int32_t refID1;         /*   8: reference station ID 1                */
    int32_t refID2;         /*  12: reference station ID 2                */
    float baud;             /*  16: 100 or 200                            */
    char city[50];          /*  20: NUL-terminated, at most 49 bytes      */
    char country[50];       /*  70: NUL-terminated, at most 49 bytes      */
    float lat;              /* 120: degrees, south negative               */
    float lon;              /* 124: degrees, west negative                */
    uint8_t reserved1[8];   /* 128: untouched                             */
    uint32_t count;         /* 136: decodes; library writes, app clears   */
    uint32_t maxCount;      /* 140: >= length of the station's time list  */
    uint32_t lastTimestamp; /* 144: Unix seconds of the latest decode     */
    uint8_t reserved2[4];   /* 148: untouched                             */
} StationRecord;

typedef struct StationTableBlock {
    int32_t numStations; /* 0: records in use */
    int32_t reserved;    /* 4: stays zero     */
    StationRecord records[BEACONCORE_MAX_STATIONS];
} StationTableBlock;

/* One unidentified-station event handed out by get_unid_stations. */
typedef struct UnidRecord {
    uint32_t id;        /*  0: 10-bit header station ID   */
    float frequency;    /*  4: channel in kHz             */
    uint32_t baud;      /*  8: 100 or 200                 */
    uint32_t timestamp; /* 12: Unix seconds of the decode */
} UnidRecord;

#define BEACONCORE_UNID_BLOCK_BYTES 200000
#define BEACONCORE_SPECTRUM_BINS 1024  /* get_dgps_spectrum: 1024 uint32 rows */
#define BEACONCORE_SPECTRUM_HEIGHT 292 /* pixel rows of the spectrum view     */
#define BEACONCORE_TEXT_BLOCK_BYTES 1024

/* ---- Settings ------------------------------------------------------------ */
/* Largest accepted |Z-count - expected| in seconds (default 15). */
BEACONCORE_API int64_t set_max_zcount_error(int32_t seconds);
/* Seconds added to the decode time before the Z-count test (GPS-UTC, default 24). */
BEACONCORE_API int64_t set_zcount_offset(int32_t seconds);
/* 1: count every message type; 0: only types 6 and 9. */
BEACONCORE_API int64_t set_decodeAllMsgTypes(int32_t all);
/* Search offsets minusHz, minusHz+stepHz, ... <= plusHz around every channel. */
BEACONCORE_API int64_t set_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep);

/* ---- Stations ------------------------------------------------------------ */
BEACONCORE_API int64_t set_station_list(void *stationTableBlock);
/* Writes at most capacity times, oldest first (the newest ones when capped). */
BEACONCORE_API int64_t get_timestamps_for_station(int32_t index, uint32_t *times, int32_t capacity);
/* The station's list becomes the given times; count = n, lastTimestamp = latest. */
BEACONCORE_API int64_t set_timestamps_for_station(int32_t index, uint32_t *times, int32_t count);
BEACONCORE_API int64_t get_first_timestamp_for_station(int32_t index);
BEACONCORE_API int64_t get_last_timestamp_for_station(int32_t index);
/* Hands out undelivered events oldest first, at most maxRecords; returns how many. */
BEACONCORE_API int64_t get_unid_stations(void *unidBlock, int32_t maxRecords);

/* ---- I/Q band ------------------------------------------------------------ */
/* Channel plan 283..325 kHz on the 1 kHz grid (plus x.5 when halfKHzChannels > 0). */
BEACONCORE_API int64_t setDemodObjects(int32_t halfKHzChannels, double centreHz, double rateHz);
/* 1 when another second of signal fits, else 0. */
BEACONCORE_API int64_t ready_for_more_data(void);
/* frames of interleaved I,Q; unixSecond is the time of frame 0. */
BEACONCORE_API int64_t feed_new_data_16_bits(int32_t frames, void *block, uint32_t unixSecond);
BEACONCORE_API int64_t feed_new_data_24_bits(int32_t frames, void *block, uint32_t unixSecond);
BEACONCORE_API int64_t feed_new_data_32_bits(int32_t frames, void *block, uint32_t unixSecond);
/* Ends a live SDRplay stream, decodes everything already fed, returns idle. */
BEACONCORE_API int64_t stop_demod_tasks(void);

/* ---- Audio (USB-tuned receiver, 44100 samples/s, 16-bit mono) ------------- */
BEACONCORE_API int64_t clear_audio_demods(void);
BEACONCORE_API int64_t set_up_audio_demod(int32_t baud, double tunedKHz, double channelKHz);
/* > 0 when another second of audio fits. */
BEACONCORE_API int64_t ready_for_more_data_audio_tasks(void);
BEACONCORE_API int64_t process_audio_demod(int32_t samples, int16_t *block, int64_t unixSecond);
/* Decodes every block handed to process_audio_demod so far and what the
 * channels still hold at its end, counts it, then returns 0; the channels
 * stay set up.  For an audio file cut short (the program quits): its last
 * decodes are counted before the decodes are saved.  While the sound input
 * captures, only the blocks handed over so far are waited for and nothing
 * is flushed: the capture's stream goes on.  Touches no other input. */
BEACONCORE_API int64_t finish_audio_demod_tasks(void);

/* ---- Network receiver (ASCP UDP I/Q) -------------------------------------- */
/* Results of start_dgps_udp_listening. */
#define BEACONCORE_UDP_LISTENING 0              /* the stream is received on the port */
#define BEACONCORE_UDP_SOCKET_OPTION_FAILED 200 /* a socket option could not be set   */
#define BEACONCORE_UDP_BIND_FAILED 201          /* the port could not be bound        */
/* BEACONCORE_UDP_LISTENING, BEACONCORE_UDP_SOCKET_OPTION_FAILED or BEACONCORE_UDP_BIND_FAILED. */
BEACONCORE_API int64_t start_dgps_udp_listening(int32_t port);
BEACONCORE_API int64_t stop_dgps_udp_listening(void);
BEACONCORE_API int64_t readMaxVal(void);
/* Writes 1024 uint32 pixel rows (0..292) into a 4096-byte block. */
BEACONCORE_API int64_t get_dgps_spectrum(void *spectrumBlock);

/* ---- I/Q datagrams gathered into seconds ---------------------------------------
 * One rule for every path that cuts a receiver's UDP I/Q stream into seconds
 * (this library's UDP input and the application's relay beside SdrDx), so
 * that one station is timed alike on both.  Each datagram fills one slot of
 * BEACONCORE_IQ_SLOT_BYTES: its last 1024 bytes (a header before them is
 * skipped), or the whole datagram when shorter, the rest of the slot zero.
 * A second is the smallest whole number of slots that holds rateHz frames of
 * BEACONCORE_IQ_FRAME_BYTES (at most BEACONCORE_IQ_MAX_SLOTS), and it is
 * stamped with the Unix UTC second at which its first datagram arrived: the
 * time of its frame 0, as feed_new_data_16_bits takes it.  Inline helpers,
 * compiled into each caller; nothing is looked up in the library. */
#define BEACONCORE_IQ_SLOT_BYTES 1024
#define BEACONCORE_IQ_FRAME_BYTES 4
#define BEACONCORE_IQ_MAX_SLOTS 65536 /* 16M frames */

/* Slots that make one second at rateHz frames per second; 0 when the rate is
 * below 1, not a number or infinite. */
static inline int32_t beaconcore_iq_slots_per_second(double rateHz)
{
    if (!(rateHz >= 1.0)) /* NaN too */
        return 0;
    if (rateHz >= (double)BEACONCORE_IQ_MAX_SLOTS * BEACONCORE_IQ_SLOT_BYTES / BEACONCORE_IQ_FRAME_BYTES)
        return BEACONCORE_IQ_MAX_SLOTS;
    const double bytes = rateHz * BEACONCORE_IQ_FRAME_BYTES;
    int32_t count = (int32_t)(bytes / BEACONCORE_IQ_SLOT_BYTES);
    if ((double)count * BEACONCORE_IQ_SLOT_BYTES < bytes)
        ++count;
    return count;
}

/* The stamp of the second that a datagram arriving at nowUtc goes into:
 * slotsFilled is how many slots of that second are already filled and
 * stampSoFar the stamp it carries.  The first datagram of a second stamps it;
 * the others keep its stamp. */
static inline uint32_t beaconcore_iq_second_stamp(int32_t slotsFilled, uint32_t stampSoFar, uint32_t nowUtc)
{
    return slotsFilled == 0 ? nowUtc : stampSoFar;
}

/* ---- Network receiver: whose datagrams count -------------------------------- */
/* The only host whose datagrams the UDP listener takes, as dotted IPv4 or IPv6
 * text (e.g. "192.168.1.20", "fe80::1"); datagrams from any other host are
 * dropped before they count towards a second.  NULL or "": any host (the
 * default).  Holds across start/stop of the listener.  0 when taken; 1 when
 * the text is no address, and the previous choice stays. */
BEACONCORE_API int64_t set_udp_sender_address(const char *address);

/* ---- Network receiver: whether its stream reaches the I/Q decoder ------------ */
/* The I/Q decoder serves one source at a time, and a receiver may stream to
 * the port while the caller decodes something else (a recording, the relay).
 * 1: the UDP input's whole seconds go into the I/Q decoder and the spectrum;
 * 0: they are read and dropped, counted by get_udp_ignored_seconds.  Every
 * start_dgps_udp_listening begins at 0, so a listening input feeds nothing
 * until its caller holds the decoder and says so.  Always 0. */
BEACONCORE_API int64_t set_udp_decoding(int32_t on);
/* Whole seconds of the UDP input dropped while its decoding was 0, since the
 * library was loaded. */
BEACONCORE_API int64_t get_udp_ignored_seconds(void);

/* ---- SDRplay ---------------------------------------------------------------- */
/* Without the vendor's API the device is simulated: "SDRplay (simulated)",
 * whose stream is a live synthetic band with the first stations of the table
 * (on the channel grid, inside the band), stamped with the UTC clock. */
/* Results of start_dgps_sdrplay_listening(1), start_sdrplay_receive,
 * SdrPlayReInit and SdrPlaySetAgc; a call that fails changes nothing. */
#define BEACONCORE_SDRPLAY_DONE 0         /* done                                          */
#define BEACONCORE_SDRPLAY_NOT_SELECTED 1 /* no device selected (none found, or not selected
                                             with start_dgps_sdrplay_listening(1) first)  */
#define BEACONCORE_SDRPLAY_OUT_OF_RANGE 3 /* a value (gain, set point, band plan) out of range */
/* NUL-terminated details and device name, each at most 1023 bytes. */
BEACONCORE_API int64_t GetSdrPlayDevice(char *infoBlock, char *nameBlock);
/* 1: select the device; 0: end its stream and release it. */
BEACONCORE_API int64_t start_dgps_sdrplay_listening(int32_t enable);
/* Streams on the last setDemodObjects plan until stop_demod_tasks. */
BEACONCORE_API int64_t start_sdrplay_receive(int64_t unused);
/* Manual gain: AGC off, LNA state 0..6, gain reduction 20..59 dB. */
BEACONCORE_API int64_t SdrPlayReInit(int64_t mode, int64_t lna, int64_t gainReduction);
/* AGC on (agc != 0, set point -72..0 dBFS) or off; LNA state 0..6. */
BEACONCORE_API int64_t SdrPlaySetAgc(int64_t agc, int64_t setPoint, int64_t lna);
/* Gain reduction in force, dB; LNA gain reduction of the state in force, dB. */
BEACONCORE_API int64_t SdrPlay_get_gRdB(void);
BEACONCORE_API int64_t SdrPlay_get_lnaGRdB(void);

/* ---- Live sound input (PortAudio) -------------------------------------------- */
/* Lists the sound devices anew (kept while a stream runs); returns how many. */
BEACONCORE_API int64_t BuildSoundDeviceList(void);
/* info: six uint32 at offsets 0..20 of a 1024-byte block (id, input channels,
 * output channels, input id, output id, variable gain); name: NUL-terminated.
 * An index out of range gives zeros and an empty name. */
BEACONCORE_API int64_t GetSoundDeviceInfo(int64_t index, void *infoBlock, char *nameBlock);
/* Starts the thread that decodes captured audio with the audio demodulators. */
BEACONCORE_API int64_t CreateDgpsBackgroundThread(void);
/* Results of StartSoundInput and StopSoundInput; any other result is a
 * negative PortAudio error code (paErrorCode, e.g. -9996 invalid device).
 * sound_input_status_text puts each into words. */
#define BEACONCORE_SOUND_OK 0             /* started; or stopped, or nothing to stop   */
#define BEACONCORE_SOUND_DEVICE_LOST 1    /* Stop: the stream had ended by itself
                                             (device unplugged, failing or stalled)    */
#define BEACONCORE_SOUND_NO_SUCH_INPUT 2  /* Start: no device with inputs at the position */
#define BEACONCORE_SOUND_STILL_CLOSING 3  /* Start: the device has not yet let go of its
                                             last stream (it stalled, or stopped answering
                                             since); other devices start as usual      */
#define BEACONCORE_SOUND_STARTING 4       /* sound_input_start_nowait: the device is still
                                             closing its last stream; capture begins
                                             when it has let go (sound_input_start_status) */
/* Captures the inputPosition-th device that has inputs (0-based), mono, at
 * 44100 samples/s (or the device's rate, resampled).  BEACONCORE_SOUND_OK,
 * BEACONCORE_SOUND_NO_SUCH_INPUT, BEACONCORE_SOUND_STILL_CLOSING or a negative
 * PortAudio error code.  Only a close of the same device still running holds
 * the start back. */
BEACONCORE_API int64_t StartSoundInput(int64_t inputPosition);
/* As StartSoundInput, but never waits for the device: when a close of its
 * last stream (on the same card, under any of its names) still runs, returns
 * BEACONCORE_SOUND_STARTING at once, and the library's background thread
 * starts the capture as soon as that close has ended, or gives up closeWaitMs
 * after this call (BEACONCORE_SOUND_STILL_CLOSING; at once when closeWaitMs
 * is 0 or less).  StopSoundInput, another start or QuitDgpsStuff ends the
 * wait.  Otherwise the results of StartSoundInput. */
BEACONCORE_API int64_t sound_input_start_nowait(int64_t inputPosition, int64_t closeWaitMs);
/* BEACONCORE_SOUND_STARTING while a start waits for its device to let go;
 * otherwise the result of the last start: BEACONCORE_SOUND_OK once capture
 * began, BEACONCORE_SOUND_STILL_CLOSING when the wait was given up, or a
 * negative PortAudio error code when the device would not open (its words
 * from sound_input_status_text).  BEACONCORE_SOUND_OK after StopSoundInput. */
BEACONCORE_API int64_t sound_input_start_status(void);
/* BEACONCORE_SOUND_OK, BEACONCORE_SOUND_DEVICE_LOST (only when the capture had
 * ended by itself before the stop) or a negative PortAudio error code.  A
 * device slow to let go is not lost: its close finishes in the background.
 * Returns once everything captured before it has been decoded and counted, so
 * that an auto-save right after it holds every decode. */
BEACONCORE_API int64_t StopSoundInput(void);
/* A result of StartSoundInput or StopSoundInput in words (English, one short
 * sentence without a full stop, e.g. "Invalid device" or "No input device at
 * that position"): PortAudio's own text for its error codes; for the result of
 * the last StartSoundInput that failed, followed by the sound system's own
 * words of the cause where it gave any (": open ... failed: No such file or
 * directory").  Written NUL-terminated into textBlock
 * (BEACONCORE_TEXT_BLOCK_BYTES, cut to fit); a null textBlock is ignored.
 * Needs no device and no running capture.  Returns 0. */
BEACONCORE_API int64_t sound_input_status_text(int64_t status, char *textBlock);
/* Peak |sample| of the last ~0.2 s captured, 16-bit scale (0..32768). */
BEACONCORE_API int64_t GetCurrentInputVolume(void);
/* While capturing: whole seconds of captured audio waiting to be decoded.
 * Otherwise above 0 while fed audio still waits to be decoded, or while a
 * capture that has ended (sound_input_lost) is not yet decoded to its end:
 * 0 after a loss means that everything it captured has been counted. */
BEACONCORE_API int64_t check_not_done_processing_audio(void);
/* Stops the sound capture, decodes what it handed over and ends the sound
 * input's background thread.  Touches no other input: the network receiver,
 * the SDRplay stream and the I/Q decoding go on. */
BEACONCORE_API int64_t QuitDgpsStuff(void);
/* The search-step plan of the live sound input alone (arguments as
 * set_decodeSteps); the I/Q decoders keep the plan of set_decodeSteps. */
BEACONCORE_API int64_t set_sound_input_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz,
                                                   int32_t searchStep);
/* 1 once the capture has ended by itself since StartSoundInput (the device
 * went away, or its source ended; or it stalled: no audio for 0.8 s after the
 * first, or none at all for 10 s after the start, of time the device was
 * given: a busy machine keeping the capture, or whatever feeds the device,
 * from a processor is no stall, but for a tenth of that time),
 * and the stream ended;
 * StopSoundInput then returns 1 and clears it.  0 otherwise. */
BEACONCORE_API int64_t sound_input_lost(void);

/* ---- Overload of the I/Q queue --------------------------------------------- */
/* Seconds of I/Q signal the decoder has dropped since the library was loaded:
 * a feed that does not ask ready_for_more_data (the network relay, the ASCP
 * UDP input) drops the oldest queued seconds when the decoder falls behind.
 * The sum of the dropped blocks' durations, rounded up to whole seconds, so
 * that any loss shows.  Never decreases (stop_demod_tasks leaves it alone): a
 * caller that wants the count of one run subtracts the value it read at the
 * start of that run. */
BEACONCORE_API int64_t get_dropped_seconds(void);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(StationRecord) == BEACONCORE_RECORD_BYTES, "StationRecord is 152 bytes");
static_assert(offsetof(StationRecord, frequency) == 0, "frequency at 0");
static_assert(offsetof(StationRecord, id) == 4, "id at 4");
static_assert(offsetof(StationRecord, refID1) == 8, "refID1 at 8");
static_assert(offsetof(StationRecord, refID2) == 12, "refID2 at 12");
static_assert(offsetof(StationRecord, baud) == 16, "baud at 16");
static_assert(offsetof(StationRecord, city) == 20, "city at 20");
static_assert(offsetof(StationRecord, country) == 70, "country at 70");
static_assert(offsetof(StationRecord, lat) == 120, "lat at 120");
static_assert(offsetof(StationRecord, lon) == 124, "lon at 124");
static_assert(offsetof(StationRecord, reserved1) == 128, "reserved at 128");
static_assert(offsetof(StationRecord, count) == 136, "count at 136");
static_assert(offsetof(StationRecord, maxCount) == 140, "maxCount at 140");
static_assert(offsetof(StationRecord, lastTimestamp) == 144, "lastTimestamp at 144");
static_assert(offsetof(StationRecord, reserved2) == 148, "reserved at 148");
static_assert(sizeof(StationTableBlock) == BEACONCORE_TABLE_BYTES, "table block is 140000 bytes");
static_assert(offsetof(StationTableBlock, records) == BEACONCORE_HEADER_BYTES, "records at 8");
static_assert(sizeof(UnidRecord) == 16, "UnidRecord is 16 bytes");
static_assert(offsetof(UnidRecord, id) == 0, "id at 0");
static_assert(offsetof(UnidRecord, frequency) == 4, "frequency at 4");
static_assert(offsetof(UnidRecord, baud) == 8, "baud at 8");
static_assert(offsetof(UnidRecord, timestamp) == 12, "timestamp at 12");
#endif

#endif /* BEACONCORE_H */
