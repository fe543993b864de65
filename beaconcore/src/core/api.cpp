// Temporary stubs; replaced by the bookkeeping engine.
#include "beaconcore.h"

int64_t set_max_zcount_error(int32_t seconds) { return 0; }
int64_t set_zcount_offset(int32_t seconds) { return 0; }
int64_t set_decodeAllMsgTypes(int32_t all) { return 0; }
int64_t set_decodeSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep) { return 0; }
int64_t set_station_list(void *stationTableBlock) { return 0; }
int64_t get_timestamps_for_station(int32_t index, uint32_t *times, int32_t capacity) { return 0; }
int64_t set_timestamps_for_station(int32_t index, uint32_t *times, int32_t count) { return 0; }
int64_t get_first_timestamp_for_station(int32_t index) { return 0; }
int64_t get_last_timestamp_for_station(int32_t index) { return 0; }
int64_t get_unid_stations(void *unidBlock, int32_t maxRecords) { return 0; }
int64_t setDemodObjects(int32_t halfKHz, double centreHz, double rateHz) { return 0; }
int64_t ready_for_more_data(void) { return 0; }
int64_t feed_new_data_16_bits(int32_t frames, void *block, uint32_t unixSecond) { return 0; }
int64_t feed_new_data_24_bits(int32_t frames, void *block, uint32_t unixSecond) { return 0; }
int64_t feed_new_data_32_bits(int32_t frames, void *block, uint32_t unixSecond) { return 0; }
int64_t stop_demod_tasks(void) { return 0; }
int64_t clear_audio_demods(void) { return 0; }
int64_t set_up_audio_demod(int32_t baud, double tunedKHz, double channelKHz) { return 0; }
int64_t ready_for_more_data_audio_tasks(void) { return 0; }
int64_t process_audio_demod(int32_t samples, int16_t *block, int64_t unixSecond) { return 0; }
int64_t start_dgps_udp_listening(int32_t port) { return 0; }
int64_t stop_dgps_udp_listening(void) { return 0; }
int64_t readMaxVal(void) { return 0; }
int64_t get_dgps_spectrum(void *spectrumBlock) { return 0; }
int64_t GetSdrPlayDevice(char *infoBlock, char *nameBlock) { return 0; }
int64_t start_dgps_sdrplay_listening(int32_t enable) { return 0; }
int64_t start_sdrplay_receive(int64_t unused) { return 0; }
int64_t SdrPlayReInit(int64_t mode, int64_t lna, int64_t gainReduction) { return 0; }
int64_t SdrPlaySetAgc(int64_t agc, int64_t setPoint, int64_t lna) { return 0; }
int64_t SdrPlay_get_gRdB(void) { return 0; }
int64_t SdrPlay_get_lnaGRdB(void) { return 0; }
int64_t BuildSoundDeviceList(void) { return 0; }
int64_t GetSoundDeviceInfo(int64_t index, void *infoBlock, char *nameBlock) { return 0; }
int64_t CreateDgpsBackgroundThread(void) { return 0; }
int64_t StartSoundInput(int64_t inputPosition) { return 0; }
int64_t StopSoundInput(void) { return 0; }
int64_t GetCurrentInputVolume(void) { return 0; }
int64_t check_not_done_processing_audio(void) { return 0; }
int64_t QuitDgpsStuff(void) { return 0; }
