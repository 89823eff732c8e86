// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/recorded_play.h"

#include <exception>

#include "console/console.h"
#include "game/game.h"

namespace reelix {

namespace {

// The game's run on the console; ProgramEnd carries the status of endProgram.
int runGame(Host host) {
  // Only ProgramEnd becomes a status. Other exceptions pass through to the caller, which turns
  // them into an error text or, in a replay, into the way it ended.
  try {
    Console console(host);
    return console.run(runProgram);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}

}  // namespace

int playRecorded(Host host, recording::Recorder::LineSink sink, PagerCallbacks callbacks,
                 std::string& error) {
  recording::Recorder recorder(host, std::move(sink));
  // The caller's reader is used if there is one, otherwise the game's own. Either is wrapped by
  // the recorder, and this has to be done before the callbacks are moved into the commands.
  std::function<std::optional<std::string>()> read = readHelpDocument;
  if (callbacks.readHelp) read = callbacks.readHelp;
  callbacks.readHelp = recorder.recordHelp(std::move(read));
  ScreenCommands commands(host.display, recorder, recorder, std::move(callbacks));
  // The two need each other: the commands take the recorder when they are built, so the recorder
  // can be given the commands only now, and must have them before the game runs.
  recorder.passOn(commands, commands);
  int status = 255;
  try {
    status = runGame(recorder.host());
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "stopped by an unexpected error";
  }
  // Reached after a failure too, so the recording is then finished with status 255.
  recorder.finish(status);
  return status;
}

PlayBack playBack(const recording::Recording& recording, recording::ReplayOutput output,
                  PagerCallbacks callbacks,
                  const std::function<void(const recording::Replayer&)>& started) {
  using namespace recording;
  Replayer replayer(recording, output);
  // The reference is good only until playBack() returns, as the replayer is local to it.
  if (started) started(replayer);
  callbacks.readHelp = replayer.help();
  ScreenCommands commands(output.display, replayer, replayer, std::move(callbacks));
  replayer.passOn(commands, commands);
  PlayBack result;
  try {
    result.status = runGame(replayer.host());
    // This stands before whole is set, so if it throws, the handlers below report the outcome and
    // whole stays false.
    replayer.finish(result.status);
    result.whole = true;
    result.message = "the replay came to the recording's end (line " +
                     std::to_string(replayer.lastLine()) + ", tick " +
                     std::to_string(tickOf(replayer.now())) + "); the game ended with status " +
                     std::to_string(result.status);
  } catch (const ReplayEnded&) {
    // The game gave no status here, so it keeps its initial 0, and a recording that was cut off
    // counts as a success.
    result.whole = true;
    result.message = "the recording ends after line " + std::to_string(replayer.lastLine()) +
                     " (tick " + std::to_string(tickOf(replayer.now())) +
                     ") without the game's end: replayed to its last whole event";
  } catch (const ReplayStopped&) {
    result.stopped = true;
    result.message = "the replay was stopped at tick " + std::to_string(tickOf(replayer.now()));
  } catch (const ReplayMismatch& m) {
    // Both flags stay false, which the caller can tell from an end and from a stop.
    result.message = m.what();
  } catch (const std::exception& e) {
    result.message = std::string("the replay stopped: ") + e.what();
  }
  // Read after the handlers, so the end time is set for a replay that failed as well.
  result.endNs = replayer.now();
  return result;
}

}  // namespace reelix
