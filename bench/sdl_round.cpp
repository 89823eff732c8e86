// Measures the SDL speaker on a whole round's tones, recorded through SDL's
// disk driver. The round is the game's own: its coin, arm, reel and
// celebration code (coinSounds, armPull, spinReels, settleRound on a round
// that wins) runs through the console on the headless host's virtual clock,
// and every tone it places is handed to the SDL speaker at the same moment of
// the steady clock. The speaker is given SDL's functions with the device's
// opening watched, so that a callback of our own around the speaker's sees
// every buffer it renders. Then:
// - the onset delay from the tone's call to its first frame in the stream,
// - the recording against the edges that the placed tones alone predict (each
//   tone starts high and turns over every half period; a tone placed where
//   the one before ends continues it), and against the speaker's own
//   offline rendering,
// - the first tone after the device was given back,
// - the CPU time of the audio thread while silent (dummy driver).
// Prints its findings on standard error and one JSON object on standard
// output. Build and run: bash bench/sdl_bench.sh
#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_json.h"
#include "cabinet/cabinet.h"
#include "cabinet/channels.h"
#include "console/console.h"
#include "devices/sdl/sdl_joystick.h"
#include "devices/sdl/sdl_speaker.h"
#include "devices/sdl/square_renderer.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "machine/payout.h"
#include "machine/reels.h"
#include "support/edge_finder.h"

using namespace reelix;

namespace {

class RealClock final : public Clock {
 public:
  std::int64_t monotonicNs() override { return steadyNowNs(); }
  std::int64_t timeOfDayNs() override { return steadyNowNs(); }
  void sleepUntil(std::int64_t deadline, bool) override {
    std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - steadyNowNs()));
  }
};
RealClock realClock;

// The buffers the speaker's audio callback rendered, seen through a callback
// of our own around it (the speaker opens its device through the SDL
// functions it is given): each buffer's first frame, its length and the
// steady time the callback began, and every sample of the stream.
struct Rendered {
  std::int64_t first;
  int frames;
  std::int64_t ns;
};
std::vector<Rendered> rendered;
std::vector<std::int16_t> stream;
std::mutex renderedLock;
SDL_AudioCallback speakerCallback = nullptr;
void* speakerUser = nullptr;

void watchedCallback(void*, Uint8* out, int len) {
  const std::int64_t ns = steadyNowNs();
  speakerCallback(speakerUser, out, len);
  const int frames = len / static_cast<int>(sizeof(std::int16_t));
  const auto* samples = reinterpret_cast<const std::int16_t*>(out);
  std::lock_guard<std::mutex> g(renderedLock);
  rendered.push_back({static_cast<std::int64_t>(stream.size()), frames, ns});
  stream.insert(stream.end(), samples, samples + frames);
}

SDL_AudioDeviceID openWatched(const char* name, int capture, const SDL_AudioSpec* want,
                              SDL_AudioSpec* have, int changes) {
  SDL_AudioSpec w = *want;
  speakerCallback = w.callback;
  speakerUser = w.userdata;
  w.callback = watchedCallback;
  w.userdata = nullptr;
  return sdlLibrary()->OpenAudioDevice(name, capture, &w, have, changes);
}

// SDL's functions, the device's opening watched.
const SdlLibrary* watchedSdl() {
  static SdlLibrary watched;
  static const bool usable = [] {
    const SdlLibrary* real = sdlLibrary();
    if (!real) return false;
    watched = *real;
    watched.OpenAudioDevice = openWatched;
    return true;
  }();
  return usable ? &watched : nullptr;
}

// A new speaker's stream starts at frame 0.
void forgetStream() {
  std::lock_guard<std::mutex> g(renderedLock);
  rendered.clear();
  stream.clear();
  stream.reserve(48000 * 30);
}

// The tones as the console placed them on the virtual clock, and when each
// was handed to the SDL speaker on the steady clock.
struct Call {
  double frequencyHz;
  std::int64_t startNs;  // virtual
  std::int64_t endNs;
  std::int64_t calledNs;  // steady
};
std::vector<Call> calls;

// The console's speaker on the virtual clock: each tone waits on the steady
// clock for the moment the virtual clock placed it at (as the console on a
// real clock would have slept to it), then goes to the SDL speaker. FAULT=late
// makes one tone in the arm come 40 ms late, so that the checks must see it.
class PacedSpeaker final : public Speaker {
 public:
  PacedSpeaker(Speaker& out, std::int64_t steadyAtZero) : out_(out), base_(steadyAtZero) {}
  void tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) override {
    std::int64_t due = base_ + startNs;
    if (std::getenv("FAULT") && calls.size() == 20) due += 40'000'000;
    if (due > steadyNowNs()) realClock.sleepUntil(due, false);
    calls.push_back({frequencyHz, startNs, endNs, steadyNowNs()});
    out_.tone(frequencyHz, base_ + startNs, base_ + endNs);
  }
  void stop() override { out_.stop(); }

 private:
  Speaker& out_;
  std::int64_t base_;
};

using Edge = RecordedEdge;

// The edges that the placed tones alone predict, chain by chain, relative to
// each chain's start: a tone placed where the one before it ends continues
// it; each tone starts high and turns over every half period; at a join the
// level rises when the next tone finds it low; and a chain that ends high
// falls at its end.
struct Chain {
  std::vector<Edge> edges;  // without the fall at the end
  double end = 0;
  bool endsHigh = false;
};

std::vector<Chain> predictedChains(const std::vector<Call>& calls) {
  std::vector<Chain> chains;
  const double rate = 48000;
  std::int64_t chainStartNs = 0, endNs = -1;
  bool high = false;
  for (const Call& c : calls) {
    if (c.startNs != endNs) {
      if (!chains.empty()) chains.back().endsHigh = high;
      chains.emplace_back();
      chainStartNs = c.startNs;
      high = false;
    }
    const double start = static_cast<double>(c.startNs - chainStartNs) * rate / 1e9;
    const double end = static_cast<double>(c.endNs - chainStartNs) * rate / 1e9;
    const double half = rate / (2 * c.frequencyHz);
    if (!high) chains.back().edges.push_back({start, true});
    high = true;
    for (double e = start + half; e < end - 1e-9; e += half) {
      high = !high;
      chains.back().edges.push_back({e, high});
    }
    endNs = c.endNs;
    chains.back().end = end;
  }
  if (!chains.empty()) chains.back().endsHigh = high;
  return chains;
}

// The tones as the speaker placed them, read back from the stream its
// callback rendered. The stream is played again offline buffer by buffer, each
// tone reaching the renderer at the first buffer begun after its call, as in
// the callback (so a tone that came too late is moved there too). A chain's
// calls are placed on the speaker's own timeline; its first frame is where
// the stream first parts from the chains before it, and then, to a small
// fraction of a frame, where the offline stream's samples meet the recorded
// ones best. frameNow is the frame the callback was at when the chain's first
// tone was handed over: the last buffer begun before, plus the time since, at
// most its length.
struct Placed {
  ToneEvent tone;
  std::int64_t calledNs;
  double frameNow;
};
std::vector<Placed> placed;

double frameAt(const std::vector<Rendered>& buffers, std::int64_t ns) {
  double frame = 0;
  for (const Rendered& r : buffers) {
    if (r.ns > ns) break;
    frame = static_cast<double>(r.first) + std::clamp(static_cast<double>(ns - r.ns) * 48000 / 1e9,
                                                      0.0, static_cast<double>(r.frames));
  }
  return frame;
}

// The callback's rendering played again: the tones handed over so far, the
// buffers rendered so far.
struct Replay {
  SquareRenderer renderer{48000};
  std::size_t buffer = 0, fed = 0;
  std::vector<float> out;

  // Renders the next recorded buffer, giving the renderer first the tones
  // called before it began.
  bool next(const std::vector<Placed>& tones) {
    if (buffer >= rendered.size()) return false;
    const Rendered& r = rendered[buffer++];
    while (fed < tones.size() && tones[fed].calledNs < r.ns) renderer.add(tones[fed++].tone);
    out.resize(static_cast<std::size_t>(r.frames));
    renderer.render(out.data(), out.size());
    return true;
  }
};

std::vector<Placed> placedFromStream(const std::vector<Call>& calls) {
  std::lock_guard<std::mutex> g(renderedLock);
  const float gain = 0.8f * 32767.0f;  // full volume
  auto sample = [&](float level) { return std::clamp(level * gain, -32768.0f, 32767.0f); };
  const std::vector<Edge> got = edgesIn(stream, gain);
  const std::vector<Chain> chains = predictedChains(calls);
  std::vector<Placed> out;
  ToneTimeline timeline(48000);
  Replay replay;  // up to the buffer each chain's first call came in
  std::size_t call = 0;
  for (const Chain& chain : chains) {
    std::size_t end = call + 1;
    while (end < calls.size() && calls[end].startNs == calls[end - 1].endNs) ++end;
    const std::int64_t calledNs = calls[call].calledNs;
    while (replay.buffer < rendered.size() && rendered[replay.buffer].ns <= calledNs)
      replay.next(out);
    // Where the stream parts from the chains before this one.
    std::int64_t parts = -1;
    for (Replay before = replay; parts < 0;) {
      if (before.buffer >= rendered.size()) break;
      const std::int64_t first = rendered[before.buffer].first;
      before.next(out);
      for (std::size_t i = 0; i < before.out.size(); ++i)
        if (std::fabs(sample(before.out[i]) - stream[static_cast<std::size_t>(first) + i]) > 64) {
          parts = first + static_cast<std::int64_t>(i);
          break;
        }
    }
    if (parts < 0) break;
    // The chain's first recorded edge there: its rise, or its first turn when
    // it began at once at the end of a chain that ended high.
    auto edge = std::lower_bound(got.begin(), got.end(), static_cast<double>(parts) - 2,
                                 [](const Edge& e, double at) { return e.at < at; });
    if (edge == got.end()) break;
    double guess = edge->at;
    if (!edge->rising && chain.edges.size() > 1) guess -= chain.edges[1].at;
    const auto from = static_cast<std::int64_t>(guess) - 24;
    const auto to =
        std::min(static_cast<std::int64_t>(stream.size()), static_cast<std::int64_t>(guess) + 24);
    auto placeChain = [&](ToneTimeline& tl, std::vector<Placed>& tones, double first) {
      tl.breakChain();
      const double now = frameAt(rendered, calledNs);
      for (std::size_t i = call; i < end; ++i)
        tones.push_back({tl.place(calls[i].frequencyHz, calls[i].startNs, calls[i].endNs, first),
                         calls[i].calledNs, now});
    };
    auto misfit = [&](double first) {
      ToneTimeline tl = timeline;
      std::vector<Placed> tones = out;
      placeChain(tl, tones, first);
      double sum = 0;
      for (Replay r = replay; r.buffer < rendered.size() && rendered[r.buffer].first < to;) {
        const std::int64_t at = rendered[r.buffer].first;
        r.next(tones);
        for (std::size_t i = 0; i < r.out.size(); ++i) {
          const std::int64_t f = at + static_cast<std::int64_t>(i);
          if (f < from || f >= to) continue;
          const double d = sample(r.out[i]) - stream[static_cast<std::size_t>(f)];
          sum += d * d;
        }
      }
      return sum;
    };
    // The least misfit within a frame of the guess (golden-section search).
    const double k = (std::sqrt(5.0) - 1) / 2;
    double lo = guess - 1, hi = guess + 1;
    double c = hi - k * (hi - lo), d = lo + k * (hi - lo);
    double fc = misfit(c), fd = misfit(d);
    for (int i = 0; i < 48; ++i) {
      if (fc < fd) {
        hi = d;
        d = c;
        fd = fc;
        c = hi - k * (hi - lo);
        fc = misfit(c);
      } else {
        lo = c;
        c = d;
        fc = fd;
        d = lo + k * (hi - lo);
        fd = misfit(d);
      }
    }
    placeChain(timeline, out, (lo + hi) / 2);
    call = end;
  }
  return out;
}

// A fresh visit on the headless host, its reels set up, the given speaker
// behind its console.
struct Sitting {
  HeadlessHost host;
  Speaker* speaker;
  Console console;
  Game game;
  explicit Sitting(Speaker* s = nullptr) : speaker(s), console(hostWith(host, s)), game(console) {
    host.timeLimitNs = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < 6; ++i) game.visit.symbols.names[i] = "SYMBOL" + std::to_string(i);
    openConsoleChannel(game);
    game.state().coinValue = 1.0f;
    setUpReels(game);
  }
  static Host hostWith(HeadlessHost& h, Speaker* s) {
    Host base = h.host();
    return Host{base.display,  base.keys,     base.clock,      s ? *s : base.speaker,
                base.joystick, base.commands, base.consoleText};
  }
  // A round as the round loop plays it: the coin, the arm, the spin, the pay.
  int round(double seed) {
    coinSounds(game);
    console.reseedRandom(seed);
    armPull(game);
    spinReels(game);
    settleRound(game);
    return game.visit.payMultiplier;
  }
};

// The first seed whose round wins the fewest coins there are (two), found
// on the virtual clock alone.
double winningSeed() {
  for (int k = 0;; ++k) {
    const double seed = 40000.0 + 6.92 * k;
    Sitting v;
    if (v.round(seed) == 2) return seed;
  }
}

// Sleeps as the console does: waking for the speaker's housekeeping.
void sleepServing(SdlSpeaker& s, std::int64_t deadline) {
  for (;;) {
    const std::int64_t due = s.housekeepingDueNs();
    if (due >= deadline) {
      realClock.sleepUntil(deadline, false);
      return;
    }
    realClock.sleepUntil(due, false);
    s.housekeeping();
  }
}

std::int64_t audioThreadCpuNs() {
  std::int64_t total = 0;
  DIR* d = opendir("/proc/self/task");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string base = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("SDLAudio", 0) != 0) continue;
    std::ifstream stat(base + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    auto close = s.rfind(')');
    std::vector<std::string> f;
    std::size_t p = close + 2;
    while (p < s.size()) {
      auto q = s.find(' ', p);
      f.push_back(s.substr(p, q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    // Fields 14 and 15 of stat (utime, stime), counted from 1 with pid first.
    total += (std::stoll(f[11]) + std::stoll(f[12])) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
  }
  closedir(d);
  return total;
}

// A device holds what the callbacks rendered before it plays it: SDL asks
// ALSA for a ring of two buffers, so a frame rendered by one callback may
// leave the device up to two buffers later.
double deviceBufferMs(const SdlSpeaker::Options& options) {
  return 2 * options.bufferFrames / 48.0;
}

// The game's round (a win of two coins) through the SDL speaker into the
// disk driver's file, each tone handed over when the steady clock reaches its
// place; the calls and the buffers rendered are kept as they come, and the
// tones as placed are read back from the stream at the end.
struct Round {
  double seed = 0;
  int coinsWon = 0;
  int late = 0;  // tones that reached the callback after their place
};
bool playRound(const SdlSpeaker::Options& options, Round& out) {
  out.seed = winningSeed();
  std::string why;
  forgetStream();
  auto speaker = SdlSpeaker::open(realClock, options, why);
  if (!speaker) {
    std::fprintf(stderr, "no audio: %s\n", why.c_str());
    return false;
  }
  {
    PacedSpeaker paced(*speaker, steadyNowNs() + 50'000'000);
    Sitting v(&paced);
    out.coinsWon = v.round(out.seed);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  out.late = speaker->lateTones();
  speaker.reset();
  placed = placedFromStream(calls);
  return true;
}

// The onsets of the round's tones after a pause, sorted, each with how far
// ahead of the stream the speaker placed it and how much later than that the
// driver's callback came; and the tones that continued the one before.
struct Onsets {
  std::vector<double> onsets, leads, driverLate;
  std::size_t pairs = 0;
};
Onsets roundOnsets() {
  // Onset delay of every tone that starts after a pause: from the call to the
  // moment its first frame is due in the stream, as the callbacks pace it.
  // The call's time is taken as the tone is handed over (each places one).
  Onsets o;
  for (const Placed& p : placed) {
    if (!p.tone.anchored) continue;
    for (const Rendered& r : rendered) {
      if (p.tone.startFrame >= static_cast<double>(r.first) &&
          p.tone.startFrame < static_cast<double>(r.first + r.frames)) {
        double due = static_cast<double>(r.ns) +
                     (p.tone.startFrame - static_cast<double>(r.first)) / 48000.0 * 1e9;
        o.onsets.push_back((due - static_cast<double>(p.calledNs)) / 1e6);
        o.leads.push_back((p.tone.startFrame - p.frameNow) / 48.0);
        o.driverLate.push_back(o.onsets.back() - o.leads.back());
        if (std::getenv("ONSETS")) {
          double lead = o.leads.back();
          std::fprintf(
              stderr, "  onset %.2f ms: lead %.2f ms, callback %.2f ms after the place predicted\n",
              o.onsets.back(), lead, o.onsets.back() - lead);
        }
      }
    }
  }
  std::sort(o.onsets.begin(), o.onsets.end());
  std::sort(o.leads.begin(), o.leads.end());
  std::sort(o.driverLate.begin(), o.driverLate.end());
  for (const Placed& p : placed) o.pairs += p.tone.anchored ? 0 : 1;
  return o;
}

// The disk driver's recording, and how many of its samples differ from the
// speaker's own offline rendering of the placed tones, lined up on frame 0 (the
// driver may write a silent buffer or two before the first callback).
std::vector<std::int16_t> readRecording(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> rec(bytes.size() / 2);
  std::memcpy(rec.data(), bytes.data(), rec.size() * 2);
  std::remove(file.c_str());
  return rec;
}

std::size_t samplesOffTheRendering(const std::vector<std::int16_t>& rec, int bufferFrames) {
  SquareRenderer offline(48000);
  for (const Placed& p : placed) offline.add(p.tone);
  std::vector<float> ref(rec.size());
  offline.render(ref.data(), ref.size());
  const float gain = 0.8f * 32767.0f;
  // The driver may write a silent buffer or two before the first callback:
  // line the recording up with frame 0 first.
  auto differences = [&](std::size_t offset, bool show) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + offset < rec.size(); ++i) {
      float s = std::clamp(ref[i] * gain, -32768.0f, 32767.0f);
      if (std::abs(static_cast<int>(std::lrint(s)) - rec[i + offset]) <= 1) continue;
      if (show && n < 3) {
        std::fprintf(stderr, "  differs at frame %zu: recorded %d, expected %ld\n", i,
                     rec[i + offset], std::lrint(s));
        for (const Placed& p : placed)
          if (std::fabs(p.tone.startFrame - static_cast<double>(i)) < 800)
            std::fprintf(stderr,
                         "    tone %.0f Hz %.2f-%.2f %s, placed %.2f ms ahead of the callback\n",
                         p.tone.frequencyHz, p.tone.startFrame, p.tone.endFrame,
                         p.tone.anchored ? "after a pause" : "chained",
                         (p.tone.startFrame - p.frameNow) / 48.0);
      }
      ++n;
    }
    return n;
  };
  std::size_t offset = 0, differing = differences(0, false);
  for (std::size_t k = 1; k <= 4; ++k) {
    std::size_t d = differences(k * static_cast<std::size_t>(bufferFrames), false);
    if (d < differing) {
      differing = d;
      offset = k * static_cast<std::size_t>(bufferFrames);
    }
  }
  if (differing > 0 && std::getenv("VERBOSE")) differences(offset, true);
  return differing;
}

// The recording against the edges that the placed tones alone predict: each
// chain of the calls lined up on its first recorded edge, then every
// predicted edge looked for within half a frame.
// The recorded edges taken in order against the predicted ones.
struct EdgeTally {
  std::vector<Edge> got;
  std::size_t at = 0, predicted = 0, matched = 0, missing = 0, extra = 0, blurred = 0, atOnce = 0;
  double worst = 0;

  // Recorded edges before t that no prediction wanted.
  void skipBefore(double t) {
    while (at < got.size() && got[at].at < t) {
      ++extra;
      ++at;
    }
  }
  void expect(const Edge& e, double want, double anchor) {
    ++predicted;
    skipBefore(want - 0.5);
    if (at < got.size() && std::fabs(got[at].at - want) <= 0.5 && got[at].rising == e.rising) {
      worst = std::max(worst, std::fabs(got[at].at - want));
      ++matched;
      ++at;
      return;
    }
    if (std::getenv("VERBOSE") && missing < 8)
      std::fprintf(stderr, "  predicted %s edge at %.2f (chain at %.2f + %.2f), found %s at %.2f\n",
                   e.rising ? "rising" : "falling", want, anchor, e.at,
                   at < got.size() ? (got[at].rising ? "rising" : "falling") : "none",
                   at < got.size() ? got[at].at : -1.0);
    ++missing;
  }
  void report(bench::JsonOut& json) const {
    std::fprintf(
        stderr,
        "edges predicted by the placed tones alone: %zu; found within half a frame: %zu (worst "
        "%.2f "
        "frames); missing: %zu; unexpected: %zu; "
        "chains that began at once at the end of the last: %zu; edges too close to tell apart, "
        "left out: %zu\n",
        predicted, matched, worst, missing, extra, atOnce, blurred);
    json.number("edges_predicted", static_cast<double>(predicted));
    json.number("edges_found", static_cast<double>(matched));
    json.number("edges_worst_frames", worst);
    json.number("edges_missing", static_cast<double>(missing));
    json.number("edges_unexpected", static_cast<double>(extra));
    json.number("chains_begun_at_once", static_cast<double>(atOnce));
    json.number("edges_too_close", static_cast<double>(blurred));
  }
};

void checkEdges(const std::vector<std::int16_t>& rec, bench::JsonOut& json) {
  EdgeTally t{edgesIn(rec, 0.8 * 32767)};
  const std::vector<Edge>& got = t.got;
  std::size_t& at = t.at;
  const std::vector<Chain> chains = predictedChains(calls);
  double prevEnd = 0;
  bool fallPending = false;  // the last chain ended high, its fall not yet looked for
  for (std::size_t c = 0; c < chains.size(); ++c) {
    const Chain& chain = chains[c];
    std::vector<Edge> edges = chain.edges;
    const bool last = c + 1 == chains.size();
    if (chain.endsHigh) edges.push_back({chain.end, false});
    // The fall at the end of a chain that another follows is looked for
    // with the next chain.
    const std::size_t own = edges.size() - (chain.endsHigh && !last ? 1 : 0);
    std::size_t k = 0;
    if (fallPending) {
      t.skipBefore(prevEnd - 0.5);
      if (at < got.size() && !got[at].rising && got[at].at <= prevEnd + 0.5) {
        t.expect({0, false}, prevEnd, prevEnd);
      } else {
        // No fall at the end: this chain began at once. Line it up on its
        // next edge instead, the first turn of its tone or its own end.
        ++t.atOnce;
        t.blurred += 2;
        k = 1;
      }
    }
    if (at >= got.size()) {
      t.missing += own - std::min(k, own);
      t.predicted += own - std::min(k, own);
      fallPending = false;
      continue;
    }
    double anchor = got[at].at;
    if (k == 1) anchor -= edges[1].at;
    fallPending = chain.endsHigh && !last;
    for (; k < own; ++k) {
      const Edge& e = edges[k];
      // Two edges closer than a band-limited step's width blur into one
      // shape that the edge finder cannot tell apart: leave both out, and
      // whatever it found there.
      if (k + 1 < edges.size() && edges[k + 1].at - e.at < 2 * SquareRenderer::kStepHalfWidth) {
        const double until = anchor + edges[k + 1].at + SquareRenderer::kStepHalfWidth;
        while (at < got.size() && got[at].at <= until) ++at;
        if (k + 1 == own) fallPending = false;  // the fall at the end went with it
        ++k;
        t.blurred += 2;
        continue;
      }
      t.expect(e, anchor + e.at, anchor);
    }
    prevEnd = anchor + chain.end;
  }
  t.extra += got.size() - at;
  t.report(json);
}

// The round's figures: the driver's pace, the tones, the onsets with the
// device's buffer, the samples off the rendering.
void reportRound(bench::JsonOut& json, const Round& round, const Onsets& o,
                 const SdlSpeaker::Options& options, std::size_t recorded, std::size_t differing) {
  const double deviceMs = deviceBufferMs(options);
  if (rendered.size() > 2) {
    const Rendered &a = rendered.front(), &b = rendered.back();
    std::fprintf(stderr, "the driver took %.0f frames per second of the steady clock\n",
                 static_cast<double>(b.first - a.first) / (static_cast<double>(b.ns - a.ns) / 1e9));
    json.number("driver_fps",
                static_cast<double>(b.first - a.first) / (static_cast<double>(b.ns - a.ns) / 1e9));
  }
  std::fprintf(
      stderr,
      "buffer %d frames, chain slack %d frames; %zu tones, %zu back-to-back pairs, %zu after a "
      "pause\n",
      options.bufferFrames, options.chainSlackFrames, placed.size(), o.pairs, o.onsets.size());
  json.number("coins_won", round.coinsWon);
  json.number("seed", round.seed);
  json.number("tones", static_cast<double>(placed.size()));
  json.number("pairs", static_cast<double>(o.pairs));
  json.number("anchored", static_cast<double>(o.onsets.size()));
  if (!o.onsets.empty()) {
    std::fprintf(stderr,
                 "onset delay playTone -> stream: min %.2f ms, median %.2f ms, max %.2f ms\n",
                 o.onsets.front(), o.onsets[o.onsets.size() / 2], o.onsets.back());
    std::fprintf(stderr, "onset including the device's buffer: max %.2f ms (two buffers)\n",
                 o.onsets.back() + deviceMs);
    // Of it: how far ahead of the stream's position the speaker placed the
    // tone, and how much later than that position foretold the driver's
    // callback came to it.
    std::fprintf(
        stderr,
        "of it, placed ahead of the stream: median %.2f ms, max %.2f ms; the driver's callback "
        "later than foretold: median %.2f ms, max %.2f ms\n",
        o.leads[o.leads.size() / 2], o.leads.back(), o.driverLate[o.driverLate.size() / 2],
        o.driverLate.back());
    json.number("onset_min_ms", o.onsets.front());
    json.number("onset_median_ms", o.onsets[o.onsets.size() / 2]);
    json.number("onset_max_ms", o.onsets.back());
    json.number("onset_device_max_ms", o.onsets.back() + deviceMs);
    json.number("lead_median_ms", o.leads[o.leads.size() / 2]);
    json.number("lead_max_ms", o.leads.back());
    json.number("driver_late_median_ms", o.driverLate[o.driverLate.size() / 2]);
    json.number("driver_late_max_ms", o.driverLate.back());
  }
  std::fprintf(stderr,
               "recording %zu frames; samples differing from the offline rendering: %zu; "
               "tones that arrived late and were moved: %d\n",
               recorded, differing, round.late);
  json.number("recorded_frames", static_cast<double>(recorded));
  json.number("differing", static_cast<double>(differing));
  json.number("late", round.late);
}

// The first tone after a silence long enough for the device to be given
// back: its onset includes starting the audio subsystem and opening the
// device again. Each time the device is closed, the tone comes either at once
// (the close still under way) or a while later.
void measureReopening(bench::JsonOut& json, const SdlSpeaker::Options& options) {
  const double deviceMs = deviceBufferMs(options);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  SdlSpeaker::Options reopening = options;
  reopening.idleCloseNs = 100'000'000;
  forgetStream();
  auto s = SdlSpeaker::openOnFirstTone(realClock, reopening);
  std::vector<Call> pairs;
  std::vector<std::int64_t> callNs;
  std::vector<double> openMs;
  for (int i = 0; i < 12; ++i) {
    std::int64_t t = steadyNowNs();
    callNs.push_back(t);
    s->tone(1250, t, t + 6'593'407);
    openMs.push_back(static_cast<double>(steadyNowNs() - t) / 1e6);
    pairs.push_back({1250, t, t + 6'593'407, t});
    pairs.push_back({1000, t + 6'593'407, t + 13'186'813, steadyNowNs()});
    s->tone(1000, t + 6'593'407, t + 13'186'813);
    // The next tone comes just after the device was given back (the close
    // still under way), or a while later.
    const std::int64_t closed = s->housekeepingDueNs();
    sleepServing(*s, closed);
    s->housekeeping();
    if (i % 2 == 1) sleepServing(*s, closed + 200'000'000);
  }
  sleepServing(*s, steadyNowNs() + 150'000'000);
  s.reset();
  placed = placedFromStream(pairs);
  std::vector<double> re;
  std::size_t k = 0;
  for (const Placed& p : placed) {
    if (p.tone.frequencyHz != 1250 || k >= callNs.size()) continue;
    for (const Rendered& r : rendered)
      if (p.tone.startFrame >= static_cast<double>(r.first) &&
          p.tone.startFrame < static_cast<double>(r.first + r.frames))
        re.push_back((static_cast<double>(r.ns) +
                      (p.tone.startFrame - static_cast<double>(r.first)) / 48000.0 * 1e9 -
                      static_cast<double>(callNs[k])) /
                     1e6);
    ++k;
  }
  if (std::getenv("ONSETS"))
    for (std::size_t i = 0; i < re.size(); ++i)
      std::fprintf(stderr, "  after a give-back, %s: onset %.2f ms\n",
                   i % 2 == 0 ? "the device closed" : "while it closed", re[i]);
  std::sort(re.begin(), re.end());
  if (std::getenv("ONSETS"))
    for (double o : openMs) std::fprintf(stderr, "  opening took %.2f ms\n", o);
  std::sort(openMs.begin(), openMs.end());
  if (!re.empty()) {
    json.number("reopen_tones", static_cast<double>(re.size()));
    json.number("reopen_median_ms", re[re.size() / 2]);
    json.number("reopen_max_ms", re.back());
    json.number("reopen_device_max_ms", re.back() + deviceMs);
    std::fprintf(stderr,
                 "onset after the device was given back (%zu tones): median %.2f ms, max %.2f ms, "
                 "%.2f ms with the device's buffer (opening it: median %.2f ms, max %.2f ms)\n",
                 re.size(), re[re.size() / 2], re.back(), re.back() + deviceMs,
                 openMs[openMs.size() / 2], openMs.back());
  }
}

// The audio thread while nothing sounds (dummy driver), the renderer's own
// cost, and the joystick's reading as the game's polling loops call it.
void measureSilence(bench::JsonOut& json, const SdlSpeaker::Options& options) {
  // The audio thread while nothing sounds, on the dummy driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  auto silent = SdlSpeaker::open(realClock, options, why);
  if (!silent) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::int64_t cpu0 = audioThreadCpuNs();
  auto t0 = steadyNowNs();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  std::int64_t cpu1 = audioThreadCpuNs();
  auto t1 = steadyNowNs();
  std::fprintf(stderr, "audio thread while silent (dummy driver): %.3f%% of one core over %.1f s\n",
               100.0 * static_cast<double>(cpu1 - cpu0) / static_cast<double>(t1 - t0),
               static_cast<double>(t1 - t0) / 1e9);
  json.number("audio_thread_pct",
              100.0 * static_cast<double>(cpu1 - cpu0) / static_cast<double>(t1 - t0));
  // The renderer's own cost, silent and sounding, per second of audio.
  SquareRenderer r(48000);
  std::vector<float> buf(256);
  auto a = steadyNowNs();
  for (int i = 0; i < 48000 * 60 / 256; ++i) r.render(buf.data(), buf.size());
  auto b = steadyNowNs();
  r.add({static_cast<double>(r.nextFrame()), static_cast<double>(r.nextFrame()) + 48000.0 * 60,
         1555});
  for (int i = 0; i < 48000 * 60 / 256; ++i) r.render(buf.data(), buf.size());
  auto c = steadyNowNs();
  std::fprintf(stderr, "renderer: %.1f us per second of silence, %.1f us per second of 1555 Hz\n",
               static_cast<double>(b - a) / 60 / 1e3, static_cast<double>(c - b) / 60 / 1e3);
  // The joystick's reading as the game's polling loops call it.
  std::string noJoystick;
  auto stick = SdlJoystick::open(noJoystick);
  if (stick) {
    auto j0 = steadyNowNs();
    for (int i = 0; i < 100000; ++i) stick->readStickY();
    auto j1 = steadyNowNs();
    std::fprintf(stderr, "readStickY (events pumped each call, no device): %.2f us per call\n",
                 static_cast<double>(j1 - j0) / 100000 / 1e3);
  }
}

}  // namespace

int main() {
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  std::string file = "/tmp/reelix-bench-" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  SdlSpeaker::Options options;
  options.volume = 100;
  options.library = watchedSdl;
  if (const char* b = std::getenv("BUFFER")) options.bufferFrames = std::atoi(b);
  if (const char* b = std::getenv("SLACK")) options.chainSlackFrames = std::atoi(b);
  Round round;
  if (!playRound(options, round)) return 1;
  bench::JsonOut json;
  const Onsets onsets = roundOnsets();
  const std::vector<std::int16_t> rec = readRecording(file);
  const std::size_t differing = samplesOffTheRendering(rec, options.bufferFrames);
  checkEdges(rec, json);
  reportRound(json, round, onsets, options, rec.size(), differing);
  measureReopening(json, options);
  measureSilence(json, options);
  json.print();
  return 0;
}
