// The Windows voice up to the speech seam: wine's voice is made but does not
// speak, so what is checked is that it is had, and that whatever it does is
// said in the note and never stops the game.
#include <gtest/gtest.h>

#include "devices/speech/sapi_backend.h"
#include "devices/speech/speech_sink.h"

namespace reelix::speech {
namespace {

TEST(SapiVoice, RatesAreSapisOwn) {
  EXPECT_EQ(sapiRate(0), 0);
  EXPECT_EQ(sapiRate(100), 10);
  EXPECT_EQ(sapiRate(-100), -10);
  EXPECT_EQ(sapiRate(34), 3);
  EXPECT_EQ(sapiRate(-35), -4);
  EXPECT_EQ(sapiRate(500), 10);
}

TEST(SapiVoice, SpeaksOrSaysWhyNotWithoutStoppingTheGame) {
  std::string why;
  std::unique_ptr<SpeechBackend> voice = openSapiVoice(20, why);
  if (!voice) GTEST_SKIP() << "no voice on this system: " << why;
  voice->say("You now have $5.00");
  voice->cancel();
  voice->say("Pays $0");
  const std::string note = voice->note();
  EXPECT_TRUE(note.empty() || note.find("the Windows voice could not speak") != std::string::npos)
      << note;
}

TEST(SapiVoice, IsTheSystemVoiceOfTheSink) {
  SpeechSettings settings;
  settings.speech = "sapi";
  settings.systemVoice = &openSapiVoice;
  std::unique_ptr<SpeechSink> sink = makeSpeechSink(settings);
  if (!sink->speaks()) {
    EXPECT_NE(sink->note().find("the Windows voice (SAPI) could not be had"), std::string::npos)
        << sink->note();
    return;
  }
  sink->write("Hello\r\n");
  sink->gameWaits();
  EXPECT_EQ(sink->note().find("speech is off"), std::string::npos) << sink->note();
}

}  // namespace
}  // namespace reelix::speech
