// WordSync: finds RTCM SC-104 messages in the soft symbol stream of one MSK
// demodulator and hands every message whose words all pass parity to a
// FrameSink.
//
// Input symbols are the demodulator's coherent OQPSK decisions c[k] (sign =
// decision, magnitude = reliability); transmitted bit k is the phase step
// between boundaries k and k+1, so bit k = sign(c[k]) xor sign(c[k+1]).  A
// symbol error thus flips two neighbouring bits, and the bit polarity (180
// degree carrier ambiguity, mark/space sense) drops out.
//
// Sync: every bit position is tried as the start of a first header word
// (preamble 0x66 after the D30* inversion, parity with the two bits before
// it as D29*/D30*).  Each hit starts a candidate that must pass parity on
// the second header word and on all N data words; a failing word drops the
// candidate, and because the search runs on every position regardless of
// candidates in progress, resynchronisation after a bad word is immediate.
// Optional soft repair (chase decoding): a word failing parity may have up
// to maxFlips of its least reliable symbols flipped, if they are weak
// enough; the preamble itself is never repaired.
//
// In step with the frames: the bits inside a frame can look like a header
// (preamble plus two words whose parity happens to check), more often still
// with repair.  So a candidate that starts inside an older candidate still
// being received is held: it is dropped when the older one completes whole,
// and is only handed out once no older candidate covers its start (the older
// one's words stopped checking).
//
// Evidence for a repaired header: in a frame with two or more data words,
// every one of them passing parity (repaired or not) is far stronger
// evidence than one clean word, and a weak station's frame often needs a
// repair in more than one word.  A frame of one data word or none is little
// more than its header, so there the word after the header (the data word,
// or the next frame's first word) must pass parity unrepaired.
//
// Symbol SNR: a frame whose bits all check is handed out only when its soft
// symbols stand apart from zero (mean squared over variance of |c| at least
// minSymbolSnr, symbols beyond four times the median left out): every real
// frame that decodes at all does, while noise whose bits pass parity by
// chance sits near 1.8 (half-normal |c|).
//
// A pure kernel owned by one ChannelDemodulator; one thread at a time.
#pragma once

#include "rtcm/rtcm_word.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bc::rtcm {

struct Frame {
    Header header;
    uint32_t data[2 + kMaxDataWords] = {}; // 24-bit data of every word, header first
    int words = 0;                         // 2 + header.length
    double time = 0.0;                     // stream time of the first preamble bit's start
    int repairs = 0;                       // symbols flipped by soft repair
    float quality = 0.0f;                  // 0..1 from the symbol SNR of the message
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void onFrame(const Frame &f) = 0;
};

struct WordSyncOptions {
    // Soft repair: at most this many symbol flips per word (0 = strict parity).
    int maxFlips = 1;
    // Flip only among the this many least reliable symbols of the word.
    int chaseSymbols = 3;
    // ... and only symbols whose magnitude is below this fraction of the
    // running mean magnitude.
    float weakFraction = 0.5f;
    // Repair header words too (the preamble is never repaired).
    bool repairHeader = true;
    // Lowest symbol SNR (mean squared over variance of |c| across the frame)
    // of a frame handed out; 0 hands out every frame that passes parity.
    double minSymbolSnr = 3.0;
};

class WordSync {
public:
    explicit WordSync(const WordSyncOptions &opt = {});
    void setOptions(const WordSyncOptions &opt) { opt_ = opt; }
    const WordSyncOptions &options() const { return opt_; }
    void reset();

    // c: soft symbol at boundary k; time: stream time of that boundary (s).
    void push(float c, double time, FrameSink &sink);
    // The stream ended: candidates still short of words can never complete
    // and are dropped, so whole frames they held are handed out.  Call reset()
    // before the next stream.
    void endStream(FrameSink &sink);

private:
    static constexpr std::size_t kRing = 2048; // > longest message (33 words) + margin
    static constexpr int kConfirmedByData = 2; // data words that confirm a repaired header by passing
    struct Candidate {
        uint64_t start = 0; // symbol/bit index of the first preamble bit
        int wordsDone = 0;
        int wordsTotal = 2;
        bool confirmHeader = false; // header repaired: the next word must pass unrepaired
        bool complete = false;      // all words passed; held while an older candidate covers it
        bool dead = false;          // a word failed: dropped at the next settle
        Frame frame;
        std::vector<uint64_t> flips; // symbols flipped by repair
        uint64_t end() const { return start + static_cast<uint64_t>(wordsTotal) * 30u; }
    };

    unsigned hardSym(uint64_t s, const std::vector<uint64_t> &flips) const;
    // Received word starting at bit b (D29*/D30* in bits 31/30), with flips.
    uint32_t wordAt(uint64_t b, const std::vector<uint64_t> &flips) const;
    // Checks the word at bit b, repairing it if allowed; appends flips used.
    bool checkWithRepair(uint64_t b, std::vector<uint64_t> &flips, bool isFirst, bool repair, uint32_t *data24,
                         int *repairs) const;
    // Mean squared over variance of |c| across the candidate's symbols.
    double symbolSnr(const Candidate &c);
    // All words passed: complete when the symbols look like a signal, else dead.
    void complete(Candidate &c);
    void finish(Candidate &c, FrameSink &sink);
    // True when an older candidate, still being received, may contain the start of cands_[i].
    bool covered(std::size_t i) const;
    // Drops dead candidates, then hands out every complete one that no older
    // candidate covers (oldest first), dropping what started inside it.
    void settle(FrameSink &sink);

    WordSyncOptions opt_;
    std::vector<float> sym_;
    std::vector<double> time_;
    uint64_t count_ = 0;   // symbols received
    uint64_t hist_ = 0;    // hard decisions of the last 64 symbols, newest in bit 0
    double meanAbs_ = 0.0; // running mean of |c|
    std::vector<Candidate> cands_;
    std::vector<float> scratch_; // symbolSnr()
    // Spans [start, end) of the frames handed out last: the search's header
    // word ends 30 bits after it starts, so a pattern that began in the last
    // words of a frame is found only as (or after) that frame completes.
    static constexpr std::size_t kSpans = 4;
    uint64_t spanStart_[kSpans] = {}, spanEnd_[kSpans] = {};
    std::size_t spanNext_ = 0;
};

} // namespace bc::rtcm
