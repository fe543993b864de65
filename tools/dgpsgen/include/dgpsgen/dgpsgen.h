// Signal generator for DGPS beacon recordings with ground truth.
#ifndef DGPSGEN_DGPSGEN_H
#define DGPSGEN_DGPSGEN_H

#include "dgpsgen/band.h"
#include "synth/msk_modulator.h"
#include "dgpsgen/rtcm.h"
#include "dgpsgen/writers.h"

#endif
